# The player for the web: the engine and the kit's core as on the desktop,
# with the web provider (src/platform/providers/web) and SDL's pads, linked
# into velmora.js + velmora.wasm. tools/build-web.sh drives this build and
# packs a game beside it.
set(KIT_WEB_SOURCES src/platform/providers/web/provider.cpp src/platform/providers/web/events.cpp
  src/platform/providers/web/present.cpp src/platform/providers/web/audio.cpp
  src/platform/providers/web/storage.cpp src/platform/providers/sdl/sdl_pads.cpp
  src/platform/providers/sdl/refresh_grid.cpp)
add_library(kit_web STATIC $<TARGET_OBJECTS:kit_core> ${KIT_WEB_SOURCES})
target_link_libraries(kit_web PUBLIC kit_core)

set(WEB_PRE_JS ${CMAKE_SOURCE_DIR}/src/platform/providers/web/web_pre.js)
# How a program of the web provider is linked. Asyncify lets the engine's
# nested waiting loops give the browser its turn (emscripten_sleep) with
# their stacks kept; the game's files come from a data file the page loads
# first (tools/build-web.sh packs it), so the engine is built once for every
# game.
function(web_program target)
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=1048576
    -sFORCE_FILESYSTEM=1 -lidbfs.js -sENVIRONMENT=web -sEXIT_RUNTIME=0
    -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency
    # what SDL's Emscripten code calls in the runtime's JavaScript (a file:
    # the names begin with $, which no shell line keeps)
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/tools/web/runtime_functions.json
    --pre-js ${WEB_PRE_JS})
  set_target_properties(${target} PROPERTIES SUFFIX .js
    LINK_DEPENDS "${WEB_PRE_JS};${CMAKE_SOURCE_DIR}/tools/web/runtime_functions.json")
endfunction()

add_executable(velmora src/app/main.cpp tools/web/no_processes.c)
target_link_libraries(velmora PRIVATE engine kit_web)
web_program(velmora)

# The page test's probe of the provider (tests/web/probe): built only when asked for.
add_executable(web_probe EXCLUDE_FROM_ALL tests/web/probe/web_probe.cpp)
target_link_libraries(web_probe PRIVATE kit_web ZLIB::ZLIB)  # (zlib for libpng and FreeType)
web_program(web_probe)
