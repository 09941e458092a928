# The trackers and the window-free core of the tracking step.
add_library(ombrelix_trackers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Tracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShotChangeGate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RealFft.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MosseTracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TargetTracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EccTracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MaskTracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParallelWork.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockMatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GrabCutTracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphPyramid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PyramidTracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackingStep.cpp)
target_link_libraries(ombrelix_trackers PUBLIC ombrelix_common ombrelix_geometry ombrelix_kernels ombrelix_buffers)
# The Target tracker's transforms (single precision FFTW).
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
target_link_libraries(ombrelix_trackers PRIVATE PkgConfig::FFTW3F)
# The region and Deformable trackers share their large loops among OpenMP threads.
if(NOT OpenMP_CXX_FOUND)
  message(FATAL_ERROR "The trackers need OpenMP (GCC's libgomp)")
endif()
target_link_libraries(ombrelix_trackers PUBLIC OpenMP::OpenMP_CXX)
