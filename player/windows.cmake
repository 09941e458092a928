# Window classes of the canvas and the editing panel: the drawn controls, the seek strip,
# the thumbnail panel, the canvas and the panel. They draw and turn events into calls on
# ombrelix_player_core.
add_library(ombrelix_player STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PlayerArt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DrawnControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Strip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerRender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerEditing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelCommands.cpp)
target_link_libraries(ombrelix_player PUBLIC ombrelix_player_core ombrelix_effects_draw ombrelix_pages ombrelix_export
                      ${wxWidgets_LIBRARIES})
