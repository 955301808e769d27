# The desktop shell (GTK 3 + WebKitGTK 4.1): the library vesko_shell
# (src/shell/**, src/lib.cpp with `run`), the build-time generator that embeds
# the front end, and the executable vesko-launcher (src/main.cpp).
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)

# --- the generator (a build-time tool) -----------------------------------------
add_executable(embed_frontend ${CMAKE_SOURCE_DIR}/tools/embed_frontend.cpp)
target_link_libraries(embed_frontend PRIVATE PkgConfig::BROTLI OpenSSL::Crypto)

set(VESKO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${VESKO_GENERATED_DIR})

# --- the front end: built with npm when its packages are installed ---------------
include(${CMAKE_SOURCE_DIR}/cmake/frontend_page.cmake)
set(VESKO_FRONTEND_DIR ${CMAKE_SOURCE_DIR}/frontend)
vesko_frontend_page(${VESKO_FRONTEND_DIR} VESKO_FRONTEND_PAGE)
if(VESKO_FRONTEND_PAGE STREQUAL "frontend")
  find_program(NPM_EXECUTABLE npm REQUIRED)
  file(GLOB_RECURSE VESKO_FRONTEND_SOURCES CONFIGURE_DEPENDS
    ${VESKO_FRONTEND_DIR}/src/* ${VESKO_FRONTEND_DIR}/public/*)
  file(GLOB VESKO_FRONTEND_TOP CONFIGURE_DEPENDS
    ${VESKO_FRONTEND_DIR}/*.html ${VESKO_FRONTEND_DIR}/*.json ${VESKO_FRONTEND_DIR}/*.js
    ${VESKO_FRONTEND_DIR}/*.ts ${VESKO_FRONTEND_DIR}/*.mjs)
  # Each build folder builds its own copy: builds for other site addresses
  # (cmake/local-world.cmake) never overwrite each other's page.
  set(VESKO_FRONTEND_DIST ${CMAKE_BINARY_DIR}/frontend-dist)
  set(VESKO_FRONTEND_STAMP ${CMAKE_BINARY_DIR}/frontend-build.stamp)
  add_custom_command(
    OUTPUT ${VESKO_FRONTEND_STAMP}
    COMMAND ${CMAKE_COMMAND} -E env VITE_SITE_BASE_URL=${VESKO_SITE_FIRST_BASE}
            ${NPM_EXECUTABLE} run build -- --outDir ${VESKO_FRONTEND_DIST} --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch ${VESKO_FRONTEND_STAMP}
    WORKING_DIRECTORY ${VESKO_FRONTEND_DIR}
    DEPENDS ${VESKO_FRONTEND_SOURCES} ${VESKO_FRONTEND_TOP}
    COMMENT "Building the web front end (npm run build)"
    VERBATIM)
  set(VESKO_FRONTEND_DEPENDS ${VESKO_FRONTEND_STAMP})
else()
  set(VESKO_FRONTEND_DIST ${CMAKE_SOURCE_DIR}/src/shell/placeholder)
  file(GLOB_RECURSE VESKO_FRONTEND_DEPENDS CONFIGURE_DEPENDS ${VESKO_FRONTEND_DIST}/*)
endif()

add_custom_command(
  OUTPUT ${VESKO_GENERATED_DIR}/frontend_assets_table.cpp
  COMMAND embed_frontend assets ${VESKO_GENERATED_DIR}/frontend_assets_table.cpp ${VESKO_FRONTEND_DIST}
  DEPENDS embed_frontend ${VESKO_FRONTEND_DEPENDS}
  COMMENT "Embedding the front end"
  VERBATIM)
add_custom_command(
  OUTPUT ${VESKO_GENERATED_DIR}/window_icon_pixels.cpp
  COMMAND embed_frontend raw ${VESKO_GENERATED_DIR}/window_icon_pixels.cpp kWindowIconPixels
          ${CMAKE_SOURCE_DIR}/config/icons/32x32.rgba
  DEPENDS embed_frontend ${CMAKE_SOURCE_DIR}/config/icons/32x32.rgba
  VERBATIM)

# --- the shell library and the executable ----------------------------------------
file(GLOB_RECURSE VESKO_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/*.cpp)
add_library(vesko_shell STATIC ${VESKO_SHELL_SOURCES} ${CMAKE_SOURCE_DIR}/src/lib.cpp
  ${VESKO_GENERATED_DIR}/frontend_assets_table.cpp ${VESKO_GENERATED_DIR}/window_icon_pixels.cpp)
target_link_libraries(vesko_shell PUBLIC vesko_core PkgConfig::GTK PkgConfig::BROTLI OpenSSL::Crypto)
target_compile_definitions(vesko_shell
  PRIVATE $<$<CONFIG:Debug>:VESKO_DEVTOOLS=1> $<$<BOOL:${VESKO_WEBDRIVER}>:VESKO_WEBDRIVER=1>
  INTERFACE VESKO_EMBEDDED_DIST="${VESKO_FRONTEND_DIST}")

add_executable(vesko-launcher ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_link_libraries(vesko-launcher PRIVATE vesko_shell)

# --- the start-up benchmark's programs (bench/shell/run_startup_bench.py) ----
if(VESKO_BUILD_BENCH)
  add_executable(vesko_startup_probe ${CMAKE_SOURCE_DIR}/bench/shell/startup_probe.cpp)
  target_link_libraries(vesko_startup_probe PRIVATE vesko_shell)
  add_executable(vesko_bare_window ${CMAKE_SOURCE_DIR}/bench/shell/bare_window.cpp)
  target_link_libraries(vesko_bare_window PRIVATE vesko_shell)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  add_executable(vesko_map_watch ${CMAKE_SOURCE_DIR}/bench/shell/map_watch.cpp)
  target_link_libraries(vesko_map_watch PRIVATE PkgConfig::X11)
endif()

# GCC 12 at -O2/-O3 reports std::variant members of a moved JSON value as
# maybe uninitialized in this file (a known false positive of that compiler).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/shell/store_plugin.cpp
    PROPERTIES COMPILE_OPTIONS "-Wno-maybe-uninitialized")
endif()
