# The glyphs exist only where the game is built.
if(TARGET vortelan_font)
  target_sources(vortelan_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/window/font_test.cpp)
  target_link_libraries(vortelan_tests PRIVATE vortelan_font)
endif()

# The real program in a virtual X server, driven by xdotool (./test.sh installs
# Xvfb, xdotool, ImageMagick and x11-utils). Screenshots stay in build/<preset>/e2e.
if(TARGET vortelan)
  find_package(X11 REQUIRED)
  add_executable(close_window tests/e2e/close_window.cpp)
  target_link_libraries(close_window PRIVATE X11::X11)
  add_test(NAME EndToEnd.PlayInAVirtualXServer
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/play_in_xvfb.sh
                   $<TARGET_FILE:vortelan> $<TARGET_FILE:close_window> ${CMAKE_CURRENT_BINARY_DIR}/e2e)
  set_tests_properties(EndToEnd.PlayInAVirtualXServer PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endif()
