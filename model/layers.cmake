# Version texts: a small library of their own, used by the layer model, the project
# file and the update check.
add_library(ombrelix_version STATIC ${CMAKE_CURRENT_LIST_DIR}/Version.cpp)
target_link_libraries(ombrelix_version PUBLIC ombrelix_common)

# Layers, their masks per frame, interpolation spans and the layer model.
add_library(ombrelix_model STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FrameMaskStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyframeInterpolation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Translatable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VOManager.cpp)
target_link_libraries(ombrelix_model PUBLIC ombrelix_common ombrelix_version ombrelix_geometry ombrelix_effects_catalogue)
