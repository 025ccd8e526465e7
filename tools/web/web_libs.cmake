# The libraries of the web build, from the prefix tools/web/build-libs.sh
# made (VELMORA_WEB_PREFIX), under the names the desktop build gives them so
# the kit and the engine link the same way. No fontconfig (the page packs its
# fonts), no libwebsockets (a page cannot listen), no threads.
if(NOT VELMORA_WEB_PREFIX)
  message(FATAL_ERROR "The web build needs VELMORA_WEB_PREFIX: run tools/build-web.sh")
endif()
enable_language(C)
set(P ${VELMORA_WEB_PREFIX})
function(web_library name)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARGV1}"
    INTERFACE_LINK_LIBRARIES "${ARGV2}")
endfunction()
web_library(PkgConfig::SDL2 "${P}/include;${P}/include/SDL2" "${P}/lib/libSDL2.a")
web_library(PkgConfig::FONTS "${P}/include/freetype2;${P}/include/harfbuzz"
  "${P}/lib/libharfbuzz.a;${P}/lib/libfreetype.a")
web_library(PkgConfig::SNDFILE "${P}/include" "${P}/lib/libsndfile.a;${P}/lib/libmp3lame.a")
web_library(PkgConfig::MPG123 "${P}/include" "${P}/lib/libmpg123.a")
web_library(PkgConfig::PICTURES "${P}/include" "${P}/lib/libturbojpeg.a;${P}/lib/libpng.a")
web_library(ZLIB::ZLIB "${P}/include" "${P}/lib/libz.a")
web_library(Threads::Threads "" "")
# The settings file's reader (tools/web/inih: the archive serves no source of libinih).
add_library(web_inih STATIC ${CMAKE_SOURCE_DIR}/tools/web/inih/ini.c)
target_include_directories(web_inih PUBLIC ${CMAKE_SOURCE_DIR}/tools/web/inih)
add_library(PkgConfig::INIH ALIAS web_inih)
