# The local world (tools/local_world): one program serving every outside
# service of the launcher on loopback, made of the test kit's LocalWorld (the
# fake world, the fake game and the stand-in Forge installer). A developer
# tool: never installed, never part of the launcher.
set(VESKO_LOCAL_WORLD_FIRST_PORT 27100 CACHE STRING
  "First of the local world's three loopback ports (see cmake/local-world.cmake)")

add_executable(vesko-local-world ${CMAKE_SOURCE_DIR}/tools/local_world/main.cpp)
target_link_libraries(vesko-local-world PRIVATE vesko_testkit)
target_compile_definitions(vesko-local-world PRIVATE
  VESKO_LOCAL_WORLD_FIRST_PORT=${VESKO_LOCAL_WORLD_FIRST_PORT})
