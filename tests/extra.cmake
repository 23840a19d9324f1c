# The learning-file fuzzer: built with clang and libFuzzer beside the main
# build, run by CTest for a fixed number of inputs.
find_program(VORTELAN_CLANGXX NAMES clang++ PATHS /usr/bin)
if(VORTELAN_CLANGXX)
  set(learning_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz)
  set(learning_fuzz_bin ${CMAKE_CURRENT_BINARY_DIR}/fuzz/learning_file_fuzzer)
  # The reader, the index, and the folders it reads through.
  set(learning_fuzz_sources)
  foreach(unit experience/record_line experience/record_stream experience/learning_index
          experience/learning_file_end experience/learning_files platform/files platform/file_times platform/large_array
          platform/work_team)
    list(APPEND learning_fuzz_sources ${CMAKE_CURRENT_SOURCE_DIR}/src/${unit}.cpp)
  endforeach()
  file(GLOB learning_fuzz_headers ${CMAKE_CURRENT_SOURCE_DIR}/src/experience/*.hpp
       ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/*.hpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/memory_folder.hpp)
  add_custom_command(
    OUTPUT ${learning_fuzz_bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fuzz
    COMMAND ${VORTELAN_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_CURRENT_SOURCE_DIR}/src -I${CMAKE_CURRENT_SOURCE_DIR}/tests
            ${learning_fuzz_dir}/learning_file_fuzz.cpp ${learning_fuzz_sources}
            -o ${learning_fuzz_bin}
    DEPENDS ${learning_fuzz_dir}/learning_file_fuzz.cpp ${learning_fuzz_sources} ${learning_fuzz_headers}
    COMMENT "Building the learning-file fuzzer with clang"
    VERBATIM)
  add_custom_target(learning_file_fuzzer ALL DEPENDS ${learning_fuzz_bin})
  add_test(NAME LearningFileFuzz
           COMMAND bash ${learning_fuzz_dir}/run_fuzzer.sh ${learning_fuzz_bin} ${learning_fuzz_dir}/corpus
                   ${CMAKE_CURRENT_BINARY_DIR}/fuzz/learning_scratch 20000)
  set_tests_properties(LearningFileFuzz PROPERTIES TIMEOUT 600)
endif()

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

  # The window's ways of ending, each during a slow write.
  file(GLOB SDL_SOURCES CONFIGURE_DEPENDS src/platform/sdl_*.cpp)
  add_executable(ending_probe tests/e2e/ending_probe.cpp ${SDL_SOURCES})
  target_link_libraries(ending_probe PRIVATE vortelan_core vortelan_font SDL2::SDL2 X11::X11)
  add_test(NAME EndToEnd.EveryEndingFinishesTheWrite
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/end_in_xvfb.sh
                   $<TARGET_FILE:ending_probe> $<TARGET_FILE:close_window>)
  set_tests_properties(EndToEnd.EveryEndingFinishesTheWrite PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)

  # A series ended part-way in each way while another process holds both
  # learning files' locks, then once with the locks let go during the ending.
  add_test(NAME EndToEnd.EndingUnderHeldLocks
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/end_under_held_locks.sh
                   $<TARGET_FILE:vortelan> $<TARGET_FILE:close_window>)
  set_tests_properties(EndToEnd.EndingUnderHeldLocks PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)

  # The same endings with a standard error whose reader has gone.
  add_test(NAME EndToEnd.EndingWithADeadStandardError
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/end_with_dead_stderr.sh
                   $<TARGET_FILE:vortelan> ${CMAKE_CURRENT_SOURCE_DIR}/bench/slow_writes.c)
  set_tests_properties(EndToEnd.EndingWithADeadStandardError PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
