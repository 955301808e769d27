# The local world (tools/local_world): one program serving every outside
# service of the launcher on loopback, made of the test kit's FakeWorld, with
# the world's game jar compiled from tools/local_world/game. A developer tool:
# never installed, never part of the launcher.
set(VESKO_LOCAL_WORLD_FIRST_PORT 27100 CACHE STRING
  "First of the local world's ten loopback ports (see cmake/local-world.cmake)")

find_package(Java 17 COMPONENTS Development)
set(VESKO_LOCAL_WORLD_GAME_JAR "")
if(Java_FOUND)
  include(UseJava)
  file(GLOB_RECURSE VESKO_WORLD_GAME_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tools/local_world/game/*.java)
  set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -encoding UTF-8)
  add_jar(vesko_world_game
    SOURCES ${VESKO_WORLD_GAME_SOURCES}
    ENTRY_POINT vesko/world/ForgeInstaller
    OUTPUT_NAME vesko-world-game)
  get_target_property(VESKO_LOCAL_WORLD_GAME_JAR vesko_world_game JAR_FILE)
else()
  message(STATUS "No Java compiler: the local world serves a placeholder game")
endif()

add_executable(vesko-local-world ${CMAKE_SOURCE_DIR}/tools/local_world/main.cpp)
target_link_libraries(vesko-local-world PRIVATE vesko_testkit)
target_compile_definitions(vesko-local-world PRIVATE
  VESKO_LOCAL_WORLD_FIRST_PORT=${VESKO_LOCAL_WORLD_FIRST_PORT}
  VESKO_LOCAL_WORLD_GAME_JAR="${VESKO_LOCAL_WORLD_GAME_JAR}")
if(TARGET vesko_world_game)
  add_dependencies(vesko-local-world vesko_world_game)
endif()

# The game jar's own test (tests/tools/local_world) runs it, so it is built first.
if(TARGET vesko_world_game)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR}
    CALL add_dependencies test_tools_local_world vesko_world_game)
endif()
