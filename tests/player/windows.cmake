ombrelix_add_gtest(player_window_test
  SOURCES gui_main.cpp player_window_test.cpp
  LIBS ombrelix_player
  GUI OWNMAIN TIMEOUT 120)
