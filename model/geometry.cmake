# Polygons and mask bitmaps: vertex lists, their geometry, and the conversions between
# polygons and the layers' mask bitmaps.
add_library(ombrelix_geometry STATIC
  ${CMAKE_CURRENT_LIST_DIR}/VertexList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PackedPoints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaskBitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaskGaussian.cpp)
target_link_libraries(ombrelix_geometry PUBLIC ombrelix_common ombrelix_kernels ombrelix_buffers)
