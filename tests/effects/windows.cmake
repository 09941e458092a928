ombrelix_add_gtest(effects_window_test
  SOURCES WxOverlayPainterTest.cpp
  LIBS ombrelix_effects_draw ombrelix_guitest_main
  GUI OWNMAIN TIMEOUT 120)
ombrelix_add_gtest(effects_panel_test
  SOURCES EffectsTest.cpp
  LIBS ombrelix_effects_panel ombrelix_guitest_main
  GUI OWNMAIN TIMEOUT 360)
