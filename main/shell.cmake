# Start-up rules, configuration file and recent lists: no toolkit.
add_library(ombrelix_shell_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ShellConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrivateTempFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecentList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartupRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompletionSound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyShortcuts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MenuState.cpp)
pkg_check_modules(CANBERRA REQUIRED IMPORTED_TARGET libcanberra)
target_link_libraries(ombrelix_shell_core PUBLIC ombrelix_common ombrelix_resources PRIVATE PkgConfig::CANBERRA)

# Window classes of the shell: main window, docking manager, recent-file menus, the
# toolkit's prompter and the application object (its entry point is in the program).
add_library(ombrelix_shell STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MyApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MyFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameMenuState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecentFileList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WxPrompter.cpp)
target_link_libraries(ombrelix_shell PUBLIC ombrelix_shell_core ombrelix_session ombrelix_pages ombrelix_player ombrelix_effects_panel ombrelix_layers
                      ${wxWidgets_LIBRARIES})

find_package(X11 REQUIRED)
add_executable(ombrelix ${CMAKE_CURRENT_LIST_DIR}/ombrelix_main.cpp)
target_link_libraries(ombrelix PRIVATE ombrelix_shell X11::X11)

# One open media and its project without a window: media sources, the layer model and
# the project file, frames, layers, the numbered commands, the worker that plays and
# tracks, and the tracking runs.
add_library(ombrelix_session STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SequenceNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SessionWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrackingRun.cpp)
target_link_libraries(ombrelix_session PUBLIC ombrelix_shell_core ombrelix_project ombrelix_model ombrelix_buffers
                      ombrelix_videoio ombrelix_trackers Threads::Threads)
