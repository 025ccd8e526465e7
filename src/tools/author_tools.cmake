# The author tools: velmora-check, velmora-proof and velmora-convert. Each is
# a library (so that tests and benchmarks can call it) and an executable with
# its own main, all on the engine and the headless kit.
pkg_check_modules(AUTHOR_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(AUTHOR_WEBP REQUIRED IMPORTED_TARGET libwebp libwebpmux)

set(AUTHOR_TOOLS_DIR ${CMAKE_SOURCE_DIR}/src/tools)

# Sources of one tool: its folder without its main.
function(author_tool_sources out tool)
  file(GLOB sources CONFIGURE_DEPENDS ${AUTHOR_TOOLS_DIR}/${tool}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

author_tool_sources(AUTHOR_COMMON_SOURCES common)
add_library(author_common STATIC ${AUTHOR_COMMON_SOURCES})
target_link_libraries(author_common PUBLIC engine kit_headless)

author_tool_sources(AUTHOR_CHECK_SOURCES check)
add_library(author_check STATIC ${AUTHOR_CHECK_SOURCES})
target_link_libraries(author_check PUBLIC author_common)

author_tool_sources(AUTHOR_PROOF_SOURCES proof)
add_library(author_proof STATIC ${AUTHOR_PROOF_SOURCES})
target_link_libraries(author_proof PUBLIC author_common PkgConfig::AUTHOR_PNG PkgConfig::AUTHOR_WEBP)

author_tool_sources(AUTHOR_CONVERT_SOURCES convert)
add_library(author_convert STATIC ${AUTHOR_CONVERT_SOURCES})
target_link_libraries(author_convert PUBLIC author_common)

foreach(tool check proof convert)
  add_executable(velmora-${tool} ${AUTHOR_TOOLS_DIR}/${tool}/main.cpp)
  target_link_libraries(velmora-${tool} PRIVATE author_${tool})
endforeach()

# The demo game must check clean: any finding, a warning too, fails the run.
add_test(NAME velmora_check_demo_game COMMAND velmora-check --strict ${CMAKE_SOURCE_DIR}/game)

# The tools' tests and their benchmark call into the tools' libraries.
if(TARGET test_tools)
  target_link_libraries(test_tools PRIVATE author_check author_proof author_convert)
endif()
if(TARGET bench_proof_bench)
  target_link_libraries(bench_proof_bench PRIVATE author_proof)
endif()
