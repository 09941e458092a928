# The soft matte of a layer's mask (plain loops, no window).
add_library(ombrelix_softmatte STATIC ${CMAKE_CURRENT_LIST_DIR}/SoftMatte.cpp)
target_link_libraries(ombrelix_softmatte PUBLIC ombrelix_common)
