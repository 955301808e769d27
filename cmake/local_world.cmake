# The local world (tools/local_world): one program serving every outside
# service of the launcher on loopback, made of the test kit's LocalWorld (the
# fake world, the fake game and the stand-in Forge installer). A developer
# tool: never installed, never part of the launcher.
# Its default first port is the one of a launcher built with
# cmake -C cmake/local-world.cmake in the same folder (see CMakeLists.txt).
add_executable(vesko-local-world ${CMAKE_SOURCE_DIR}/tools/local_world/main.cpp)
target_link_libraries(vesko-local-world PRIVATE vesko_testkit)
target_compile_definitions(vesko-local-world PRIVATE
  VESKO_LOCAL_WORLD_FIRST_PORT=${VESKO_LOCAL_WORLD_FIRST_PORT})

# Its usage text names every option it takes.
add_test(NAME local_world_usage COMMAND vesko-local-world --no-such-option)
set_tests_properties(local_world_usage PROPERTIES PASS_REGULAR_EXPRESSION
  "usage: .*--first-port N.*--work-dir DIR.*--java-home DIR.*--asset-delay-ms N")
