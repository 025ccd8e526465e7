# Window tests: the real desktop build under Xvfb with openbox, driven by
# xdotool. Each case starts its own X server on a display the server picks.
add_executable(window_probe tests/window/probe/window_probe.cpp)
target_link_libraries(window_probe PRIVATE engine kit_sdl ${CMAKE_DL_LIBS})
# How sharp the text in a screenshot is, for the render scale's window test.
add_executable(edge_steepness tests/window/probe/edge_steepness.cpp)
target_include_directories(edge_steepness PRIVATE tests)
target_link_libraries(edge_steepness PRIVATE PkgConfig::SDL2)
# The player with a virtual gamepad the tests plug in and press (lines on stdin).
add_executable(virtual_pad_player tests/window/pad/virtual_pad_player.cpp)
target_link_libraries(virtual_pad_player PRIVATE engine kit_sdl)

set(WINDOW_TEST_SCRIPT ${CMAKE_SOURCE_DIR}/tests/window/window_test.sh)
foreach(case title_and_size one_window_at_start first_page_shown close_button_ends_with_zero
             pointer_outside_window keys_buttons_and_focus picture_reaches_the_screen
             failing_video_driver scaled_window fullscreen_and_resize idle_page_wait menu_from_outside
             page_wait_latency pacing_without_vsync lost_window lost_server
             quiet_without_sound_card reduced_frame)
  add_test(NAME window.${case}
    COMMAND bash ${WINDOW_TEST_SCRIPT} ${case} $<TARGET_FILE:velmora> $<TARGET_FILE:window_probe>)
  set_tests_properties(window.${case} PROPERTIES TIMEOUT 120)
endforeach()
# Ten rounds each, or two runs of the player: room for a loaded machine.
set_tests_properties(window.lost_window window.lost_server window.fullscreen_and_resize
  PROPERTIES TIMEOUT 300)

# A reader's save and load through the side menu of the demo game.
add_test(NAME window.save_load
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/save_load_window_test.sh
          $<TARGET_FILE:velmora> ${CMAKE_SOURCE_DIR}/game/data)
set_tests_properties(window.save_load PROPERTIES TIMEOUT 480)

# An exception reaching main is reported and ends the run with status 1. Runs
# on SDL's dummy drivers under an address-space limit, which the sanitizers'
# shadow memory cannot live with.
if(NOT VELMORA_SANITIZE)
  add_test(NAME window.unexpected_error_reported
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/unexpected_error_test.sh
            $<TARGET_FILE:velmora> ${CMAKE_SOURCE_DIR}/game/data)
  set_tests_properties(window.unexpected_error_reported PROPERTIES TIMEOUT 120)
endif()

# The same as user nobody on a game folder nobody can write: the slots go to
# the reader's own folder and load back from there.
add_test(NAME window.readonly_save
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/readonly_save_window_test.sh
          $<TARGET_FILE:velmora> ${CMAKE_SOURCE_DIR}/game/data)
set_tests_properties(window.readonly_save PROPERTIES TIMEOUT 480)

# The reader's additions: wheel, Ctrl skip, auto mode.
foreach(case wheel ctrl_skip auto)
  add_test(NAME window.reader_${case}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/reader_window_test.sh ${case}
            $<TARGET_FILE:velmora> ${CMAKE_SOURCE_DIR}/game/data)
  set_tests_properties(window.reader_${case} PROPERTIES TIMEOUT 120)
endforeach()

# The window manager's close ends the player from the menu, its screens and a
# long sound effect, as it does from the page wait.
foreach(case menu save_screen_after_a_save load_screen dialog history effect_wait)
  add_test(NAME window.close_in_${case}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/close_window_test.sh ${case}
            $<TARGET_FILE:velmora> ${CMAKE_SOURCE_DIR}/game/data)
  set_tests_properties(window.close_in_${case} PROPERTIES TIMEOUT 120)
endforeach()

# The demo game with the keyboard alone: the menu, save and load to slot 2,
# the dialog, quit.
add_test(NAME window.keyboard_only
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/keyboard_window_test.sh
          $<TARGET_FILE:velmora> ${CMAKE_SOURCE_DIR}/game/data)
set_tests_properties(window.keyboard_only PROPERTIES TIMEOUT 480)

# A gamepad plugged in after start-up, pressed and pulled out mid-wait
# (SDL's virtual joystick inside the player).
add_test(NAME window.gamepad
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/pad_window_test.sh
          $<TARGET_FILE:virtual_pad_player> ${CMAKE_SOURCE_DIR}/game/data)
set_tests_properties(window.gamepad PROPERTIES TIMEOUT 480)

# The reader's music volume at 50 %, heard through SDL's disk audio driver.
add_test(NAME window.music_volume
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/volume_window_test.sh $<TARGET_FILE:velmora>)
set_tests_properties(window.music_volume PROPERTIES TIMEOUT 240)

# The page's text handed on: clipboard and stdout, Ctrl+C, the music lowered
# under speech.
foreach(case clipboard_and_stdout copy_on_demand music_halved_while_speaking)
  add_test(NAME window.text_out_${case}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/text_out_window_test.sh ${case}
            $<TARGET_FILE:velmora> ${CMAKE_SOURCE_DIR}/game/data)
  set_tests_properties(window.text_out_${case} PROPERTIES TIMEOUT 120)
endforeach()

# The frame drawn at the display's resolution on a 1920 x 1080 screen: the
# scale chosen, sharper text in a window and in fullscreen, and switches to
# fullscreen and back at a wait, during a transition and in the menu.
add_test(NAME window.render_scale
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/window/render_scale_window_test.sh
          $<TARGET_FILE:velmora> ${CMAKE_SOURCE_DIR}/game/data $<TARGET_FILE:edge_steepness>)
set_tests_properties(window.render_scale PROPERTIES TIMEOUT 300)
