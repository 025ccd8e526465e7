# The command line as a reader types it: options and misuse without a display,
# and the game folder argument under Xvfb.
foreach(case arguments game_folder)
  add_test(NAME cli.${case}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/cli/cli_test.sh ${case} $<TARGET_FILE:velmora>
            ${CMAKE_SOURCE_DIR})
  set_tests_properties(cli.${case} PROPERTIES TIMEOUT 120)
endforeach()
