# The fuzzing harnesses: each fuzz/<name>.cpp is one LLVMFuzzerTestOneInput.
#
# With VELMORA_FUZZ (clang) each is a libFuzzer executable. In every other
# build each is linked with a small replay main and registered as a test that
# replays its committed seeds (fuzz/corpus/<name>/) and regression cases
# (fuzz/regressions/<name>/), so the ordinary and the sanitizer runs replay them.
set(FUZZ_HARNESSES script_walk command save_slot picture sound read_record convert settings websocket engine)
add_custom_target(fuzz_harnesses)
foreach(name ${FUZZ_HARNESSES})
  set(target fuzz_${name})
  if(VELMORA_FUZZ)
    add_executable(${target} ${CMAKE_SOURCE_DIR}/fuzz/${name}.cpp)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${CMAKE_SOURCE_DIR}/fuzz/${name}.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    add_test(NAME fuzz_replay_${name}
      COMMAND ${target} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name} ${CMAKE_SOURCE_DIR}/fuzz/regressions/${name})
    set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 300)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${target} PRIVATE author_common engine kit_headless)
  target_compile_definitions(${target} PRIVATE VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(fuzz_harnesses ${target})
endforeach()
target_link_libraries(fuzz_convert PRIVATE author_convert)
# The page-text server is fuzzed through a loopback client (tests/harness).
target_include_directories(fuzz_websocket PRIVATE ${CMAKE_SOURCE_DIR}/tests)
