# Benchmarks: every bench/*.cpp is one executable. A file named sdl_*.cpp runs
# on the desktop provider, every other one on the headless provider. They are
# built (so they keep compiling) but not registered with CTest: timings are
# read by hand, never asserted. Each file brings its own BENCHMARK_MAIN().
if(VELMORA_BENCH)
  find_package(benchmark REQUIRED)
  file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(source ${BENCH_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    set(provider kit_headless)
    if(name MATCHES "^sdl_")
      set(provider kit_sdl)
    endif()
    add_executable(bench_${name} ${source})
    target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(bench_${name} PRIVATE VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(bench_${name} PRIVATE engine ${provider} benchmark::benchmark)
  endforeach()
endif()
