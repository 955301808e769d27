# Benchmarks: every bench/*_bench.cpp becomes one executable that times its
# own rounds (bench/round_times.hpp).
file(GLOB VESKO_BENCH_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
foreach(file ${VESKO_BENCH_FILES})
  get_filename_component(name ${file} NAME_WE)
  add_executable(${name} ${file})
  target_link_libraries(${name} PRIVATE vesko_core)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fakes AND TARGET vesko_testkit)
    target_link_libraries(${name} PRIVATE vesko_testkit)
  endif()
endforeach()
