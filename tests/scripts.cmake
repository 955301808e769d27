# Tests that are scripts rather than GoogleTest executables.
include(${CMAKE_SOURCE_DIR}/tests/shell/e2e/tests.cmake)
add_test(NAME cmake_local_world_ports
  COMMAND ${CMAKE_SOURCE_DIR}/tests/cmake/local_world_ports.sh ${CMAKE_COMMAND} ${CMAKE_SOURCE_DIR})
set_tests_properties(cmake_local_world_ports PROPERTIES TIMEOUT 300)
if(TARGET vesko-launcher)
  add_test(NAME cmake_frontend_page
    COMMAND ${CMAKE_SOURCE_DIR}/tests/cmake/frontend_page.sh ${CMAKE_COMMAND} ${CMAKE_CTEST_COMMAND}
            ${CMAKE_SOURCE_DIR})
  set_tests_properties(cmake_frontend_page PROPERTIES TIMEOUT 300)
endif()
add_test(NAME scripts_frontend_packages
  COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/frontend_packages.sh ${CMAKE_SOURCE_DIR}/scripts/frontend-packages.sh)
add_test(NAME scripts_tests_not_run
  COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/tests_not_run.sh ${CMAKE_SOURCE_DIR}/scripts/tests-not-run.py)
