# The "Effects" page of the editing panel: a window over the catalogue and a layer's
# effect slots.
add_library(ombrelix_effects_panel STATIC ${CMAKE_CURRENT_LIST_DIR}/Effects.cpp)
target_link_libraries(ombrelix_effects_panel PUBLIC ombrelix_effects_draw ombrelix_player ${wxWidgets_LIBRARIES})
