# The effects and the frame renderers: plain OpenCV work, no window. The overlays draw
# text through an interface the window side implements.
add_library(ombrelix_effects STATIC
  ${CMAKE_CURRENT_LIST_DIR}/EffectTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilterEffects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColourEffects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureEffects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OverlayEffects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontDescription.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameRenderer.cpp)
target_link_libraries(ombrelix_effects PUBLIC ombrelix_common ombrelix_kernels ombrelix_effects_catalogue ombrelix_model)
