# Tests mirror src/: every folder under tests/ holding *_test.cpp files becomes
# one GoogleTest executable named after the folder (tests/commands/auth ->
# test_commands_auth), registered with CTest. Other .cpp files under
# tests/fakes and tests/support form the test kit every test links.
find_package(GTest REQUIRED)
include(GoogleTest)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

file(GLOB_RECURSE VESKO_TESTKIT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/fakes/*.cpp ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
list(FILTER VESKO_TESTKIT_SOURCES EXCLUDE REGEX "_test\\.cpp$")
add_library(vesko_testkit STATIC ${VESKO_TESTKIT_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(vesko_testkit PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(vesko_testkit PUBLIC vesko_core PkgConfig::HTTPLIB GTest::gtest GTest::gmock)
target_compile_definitions(vesko_testkit PUBLIC
  CPPHTTPLIB_OPENSSL_SUPPORT
  VESKO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  VESKO_BINARY_DIR="${CMAKE_BINARY_DIR}")

# A stand-in loader installer, compiled from tests/fakes/java and run by the
# machine's real Java in the pack install tests. It copies itself into the
# instance as the Forge library, so it carries the fake game
# (tests/fakes/fake_game) whose main class its profile names.
find_package(Java 17 REQUIRED COMPONENTS Development)
file(GLOB_RECURSE VESKO_FAKE_GAME_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/fakes/fake_game/*.java)
set(VESKO_FAKE_FORGE_SOURCE ${CMAKE_SOURCE_DIR}/tests/fakes/java/fake/forge/Installer.java
  ${VESKO_FAKE_GAME_SOURCES})
set(VESKO_FAKE_FORGE_JAR ${CMAKE_BINARY_DIR}/fake-forge-installer.jar)
add_custom_command(
  OUTPUT ${VESKO_FAKE_FORGE_JAR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/fake-forge-classes
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -d ${CMAKE_BINARY_DIR}/fake-forge-classes
          ${VESKO_FAKE_FORGE_SOURCE}
  COMMAND ${Java_JAR_EXECUTABLE} --create --file ${VESKO_FAKE_FORGE_JAR}
          --main-class fake.forge.Installer -C ${CMAKE_BINARY_DIR}/fake-forge-classes .
  DEPENDS ${VESKO_FAKE_FORGE_SOURCE}
  COMMENT "Building the fake loader installer jar")
add_custom_target(vesko_fake_forge_installer DEPENDS ${VESKO_FAKE_FORGE_JAR})
add_dependencies(vesko_testkit vesko_fake_forge_installer)
target_compile_definitions(vesko_testkit PUBLIC
  VESKO_FAKE_FORGE_INSTALLER_JAR="${VESKO_FAKE_FORGE_JAR}"
  VESKO_JAVA_EXECUTABLE="${Java_JAVA_EXECUTABLE}")

file(GLOB_RECURSE VESKO_TEST_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
set(VESKO_TEST_DIRS "")
foreach(file ${VESKO_TEST_FILES})
  get_filename_component(dir ${file} DIRECTORY)
  list(APPEND VESKO_TEST_DIRS ${dir})
endforeach()
list(REMOVE_DUPLICATES VESKO_TEST_DIRS)

foreach(dir ${VESKO_TEST_DIRS})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" name "test_${rel}")
  if(rel MATCHES "^shell" AND NOT TARGET vesko_shell)
    continue()  # the shell's tests need the shell
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE vesko_testkit GTest::gtest_main)
  if(rel MATCHES "^shell")
    target_link_libraries(${name} PRIVATE vesko_shell)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endforeach()

# The libcurl fault tests put failing stand-ins in place of libcurl calls.
if(TARGET test_net_faults)
  target_link_options(test_net_faults PRIVATE -Wl,--wrap=curl_multi_add_handle
    -Wl,--wrap=curl_multi_perform -Wl,--wrap=curl_multi_poll)
endif()

# Tests that are scripts rather than GoogleTest executables register
# themselves from tests/scripts.cmake, if present.
include(${CMAKE_SOURCE_DIR}/tests/scripts.cmake OPTIONAL)

# The fake game: a small Java program compiled at build time, whose jar the
# launch tests put in an instance as the game (see tests/fakes/fake_game).
find_package(Java 17 COMPONENTS Development)
if(Java_FOUND)
  file(GLOB_RECURSE VESKO_FAKE_GAME_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/fakes/fake_game/*.java)
  set(VESKO_FAKE_GAME_JAR ${CMAKE_BINARY_DIR}/fake-game/fake-game.jar)
  add_custom_command(
    OUTPUT ${VESKO_FAKE_GAME_JAR}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/fake-game/classes
    COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -d ${CMAKE_BINARY_DIR}/fake-game/classes
            ${VESKO_FAKE_GAME_SOURCES}
    COMMAND ${Java_JAR_EXECUTABLE} cf ${VESKO_FAKE_GAME_JAR} -C ${CMAKE_BINARY_DIR}/fake-game/classes .
    DEPENDS ${VESKO_FAKE_GAME_SOURCES}
    COMMENT "Building the fake game jar")
  add_custom_target(vesko_fake_game DEPENDS ${VESKO_FAKE_GAME_JAR})
  add_dependencies(vesko_testkit vesko_fake_game)
  target_compile_definitions(vesko_testkit PUBLIC VESKO_FAKE_GAME_JAR="${VESKO_FAKE_GAME_JAR}")
endif()
