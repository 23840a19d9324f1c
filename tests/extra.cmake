# The glyphs exist only where the game is built.
if(TARGET vortelan_font)
  target_sources(vortelan_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/window/font_test.cpp)
  target_link_libraries(vortelan_tests PRIVATE vortelan_font)
endif()
