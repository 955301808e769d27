# Initial cache for a launcher build whose every outside address is the local
# world (tools/local_world) on this machine's loopback:
#
#   cmake -C cmake/local-world.cmake -S . -B build-local [-DVESKO_LOCAL_WORLD_FIRST_PORT=N]
#
# CMakeLists.txt computes the addresses from the world's first port
# (VESKO_LOCAL_WORLD_FIRST_PORT, 27100 unless given, before or after -C).
# The program still reads no address from its environment or arguments.
set(VESKO_LOCAL_WORLD ON CACHE BOOL "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
# The local world is made of the test kit, so the tests are configured too
# (build only the targets you need: vesko-launcher vesko-local-world).
set(VESKO_BUILD_TESTS ON CACHE BOOL "")
