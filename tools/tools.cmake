# The demo game's generator: writes game/ from code (see tools/make-game.sh).
file(GLOB MAKE_GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_game/*.cpp)
add_executable(make_game ${MAKE_GAME_SOURCES})
# Its texts are UTF-8 and drawn or written as Shift-JIS through the tests' sjis().
target_include_directories(make_game PRIVATE ${CMAKE_SOURCE_DIR}/tools/make_game ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(make_game PRIVATE kit_headless PkgConfig::SDL2 PkgConfig::SNDFILE)
