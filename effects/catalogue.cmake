# The effect catalogue: data only, no window.
add_library(ombrelix_effects_catalogue STATIC ${CMAKE_CURRENT_LIST_DIR}/EffectCatalogue.cpp)
target_link_libraries(ombrelix_effects_catalogue PUBLIC ombrelix_common)
