# Benchmarks: every bench/*.cpp is one executable. A file named sdl_*.cpp runs
# on the desktop provider, every other one on the headless provider. They are
# built (so they keep compiling) but not registered with CTest: timings are
# read by hand, never asserted. Each file brings its own BENCHMARK_MAIN().
#
# bench/peers/ holds the plain implementations some figures are measured
# against; they join the executable that compares with them. tools/bench.sh
# builds all of this in Release and prints the table of figures.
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
    target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
    target_compile_definitions(bench_${name} PRIVATE VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(bench_${name} PRIVATE engine ${provider} benchmark::benchmark)
  endforeach()

  # The render scale's sharpness is measured through the desktop's own scaler.
  target_link_libraries(bench_render_scale_bench PRIVATE sdl_presenting)

  # The blur's peer: a textbook separable Gaussian, built the way its users
  # would build it, for this very processor.
  set(peer_gaussian ${CMAKE_SOURCE_DIR}/bench/peers/peer_gaussian.cpp)
  set_source_files_properties(${peer_gaussian} PROPERTIES COMPILE_OPTIONS "-O3;-march=native")
  target_sources(bench_raster_bench PRIVATE ${peer_gaussian})
  # The blend's peer: pixman's OVER composite (benchmark only; the kit does not use it).
  pkg_check_modules(PIXMAN IMPORTED_TARGET pixman-1)
  if(PIXMAN_FOUND)
    target_link_libraries(bench_raster_bench PRIVATE PkgConfig::PIXMAN)
    target_compile_definitions(bench_raster_bench PRIVATE VELMORA_HAVE_PIXMAN=1)
  endif()
endif()
