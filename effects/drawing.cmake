# The toolkit's side of the overlay effects (fonts, text, image files) for the renderers.
add_library(ombrelix_effects_draw STATIC
  ${CMAKE_CURRENT_LIST_DIR}/NativeFont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WxOverlayPainter.cpp)
target_link_libraries(ombrelix_effects_draw PUBLIC ombrelix_effects ${wxWidgets_LIBRARIES})
