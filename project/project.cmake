# The journal, the facade and, once the layer model is there, the loader and the
# model-level replay.
add_library(ombrelix_project STATIC ${CMAKE_CURRENT_LIST_DIR}/Project.cpp)
target_link_libraries(ombrelix_project PUBLIC ombrelix_projectfile ombrelix_version ombrelix_resources)
if(TARGET ombrelix_model AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/ProjectLoader.cpp)
  target_sources(ombrelix_project PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ProjectLoader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MaskBatchParser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModelReplay.cpp)
  target_link_libraries(ombrelix_project PUBLIC ombrelix_model)
endif()
