# Start-up rules, configuration file and recent lists: no toolkit.
add_library(ombrelix_shell_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ShellConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecentList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartupRules.cpp)
target_link_libraries(ombrelix_shell_core PUBLIC ombrelix_common)
