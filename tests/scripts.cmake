# Tests that are scripts rather than GoogleTest executables.
include(${CMAKE_SOURCE_DIR}/tests/shell/e2e/tests.cmake)
