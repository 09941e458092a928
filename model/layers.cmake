# Version texts: a small library of their own, used by the layer model, the project
# file and the update check.
add_library(ombrelix_version STATIC ${CMAKE_CURRENT_LIST_DIR}/Version.cpp)
target_link_libraries(ombrelix_version PUBLIC ombrelix_common)
