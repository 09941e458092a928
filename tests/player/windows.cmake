ombrelix_add_gtest(player_window_test
  SOURCES player_window_test.cpp
  LIBS ombrelix_player ombrelix_guitest_main
  GUI OWNMAIN TIMEOUT 120)
ombrelix_add_gtest(player_editing_window_test
  SOURCES PanelTestSupport.cpp PanelCommandsTest.cpp PlayerEditingTest.cpp
  LIBS ombrelix_player ombrelix_guitest_main
  GUI OWNMAIN TIMEOUT 120)
ombrelix_add_gtest(player_layout_test
  SOURCES PanelLayoutTest.cpp
  LIBS ombrelix_effects_panel ombrelix_player ombrelix_layers ombrelix_guitest_main
  GUI OWNMAIN TIMEOUT 120)
# The catalogs are found in the program's folder, here the test's.
file(CREATE_LINK ${OMBRELIX_LOCALE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/locale SYMBOLIC)
add_dependencies(player_layout_test ombrelix_catalogs)
