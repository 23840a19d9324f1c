# The game window: SDL2, and the glyphs of a Debian console font embedded at build time.

find_package(SDL2 REQUIRED)

set(VORTELAN_FONT_FILE /usr/share/consolefonts/Lat15-VGA16.psf.gz CACHE FILEPATH
    "PSF1 8 x 16 console font with a Unicode table (Debian package console-setup-linux)")
if(NOT EXISTS ${VORTELAN_FONT_FILE})
  message(FATAL_ERROR "${VORTELAN_FONT_FILE} is missing: install the package console-setup-linux")
endif()

add_executable(psf_glyphs tools/psf_glyphs.cpp)

set(font_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(font_psf ${font_dir}/font.psf)
set(font_source ${font_dir}/font_glyphs.cpp)
add_custom_command(
  OUTPUT ${font_psf}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${font_dir}
  COMMAND ${CMAKE_COMMAND} -DIN=${VORTELAN_FONT_FILE} -DOUT=${font_psf}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gunzip.cmake
  DEPENDS ${VORTELAN_FONT_FILE} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gunzip.cmake
  COMMENT "Unpacking the console font"
  VERBATIM)
add_custom_command(
  OUTPUT ${font_source}
  COMMAND psf_glyphs ${font_psf} ${font_source}
  DEPENDS psf_glyphs ${font_psf}
  COMMENT "Embedding the printable glyphs of the console font"
  VERBATIM)

add_library(vortelan_font STATIC ${font_source})
target_link_libraries(vortelan_font PUBLIC vortelan_core)

file(GLOB SDL_SOURCES CONFIGURE_DEPENDS src/platform/sdl_*.cpp)
add_executable(vortelan src/main.cpp ${SDL_SOURCES})
# Xlib comes with SDL2's own X11 driver; the window sets its error handlers.
find_package(X11 REQUIRED)
target_link_libraries(vortelan PRIVATE vortelan_core vortelan_font SDL2::SDL2 X11::X11)
