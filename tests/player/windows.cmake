ombrelix_add_gtest(player_window_test
  SOURCES player_window_test.cpp
  LIBS ombrelix_player ombrelix_guitest_main
  GUI OWNMAIN TIMEOUT 120)
ombrelix_add_gtest(player_editing_window_test
  SOURCES PanelTestSupport.cpp PanelCommandsTest.cpp PlayerEditingTest.cpp
  LIBS ombrelix_player ombrelix_guitest_main
  GUI OWNMAIN TIMEOUT 120)
