# The shell's script tests: start-up checks, the end-to-end window test and,
# in a build against the local world (cmake -C cmake/local-world.cmake), the
# end-to-end Play test (WebDriver automation exists only in a build with
# VESKO_WEBDRIVER).
# The launcher against a loopback fake of the network's web site (home screen
# without the internet): used by the window test and the idle benchmark.
if(TARGET vesko_shell)
  add_executable(vesko_fake_site_launcher ${CMAKE_CURRENT_LIST_DIR}/fake_site_launcher.cpp)
  target_link_libraries(vesko_fake_site_launcher PRIVATE vesko_shell vesko_testkit)
endif()

# The window tests that look at the front end's page: in a build that embeds
# the placeholder page they fail at once with its note (xsession.py).
function(vesko_needs_frontend_page)
  if(VESKO_FRONTEND_PAGE STREQUAL "placeholder")
    set_tests_properties(${ARGN} PROPERTIES
      ENVIRONMENT "VESKO_PLACEHOLDER_PAGE=${VESKO_PLACEHOLDER_PAGE_NOTE}")
  endif()
endfunction()

# The window tests time what a player sees (the splash's timeline, a window
# shown again before its page has drawn): each runs its own X server and web
# process, and beside other tests on a small machine their pages are starved
# past those timings, so each runs on its own.
if(TARGET vesko-launcher)
  # Runs a program whose every bind() the kernel refuses (a seccomp filter).
  add_executable(vesko_refuse_bind ${CMAKE_CURRENT_LIST_DIR}/refuse_bind.cpp)
  add_test(NAME shell_startup_checks
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/startup_checks.sh $<TARGET_FILE:vesko-launcher>
            $<TARGET_FILE:vesko_refuse_bind>)
  set_tests_properties(shell_startup_checks PROPERTIES TIMEOUT 90)
  find_program(VESKO_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  add_test(NAME shell_first_paint_e2e
    COMMAND ${VESKO_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/first_paint_e2e.py $<TARGET_FILE:vesko-launcher>)
  set_tests_properties(shell_first_paint_e2e PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE TIMEOUT 90)
  if(TARGET vesko_fake_site_launcher)
    add_test(NAME shell_splash_e2e
      COMMAND ${VESKO_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/splash_e2e.py
              $<TARGET_FILE:vesko_fake_site_launcher>)
    set_tests_properties(shell_splash_e2e PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE TIMEOUT 120)
    vesko_needs_frontend_page(shell_splash_e2e)
  endif()
  if(VESKO_WEBDRIVER)
    add_test(NAME shell_window_e2e
      COMMAND ${VESKO_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/window_e2e.py $<TARGET_FILE:vesko-launcher>
            ${PROJECT_VERSION})
    set_tests_properties(shell_window_e2e PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE TIMEOUT 180)
    if(TARGET vesko-local-world AND VESKO_LOCAL_WORLD)
      add_test(NAME shell_play_e2e
        COMMAND ${VESKO_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/play_e2e.py
                $<TARGET_FILE:vesko-launcher> $<TARGET_FILE:vesko-local-world>
                ${VESKO_LOCAL_WORLD_FIRST_PORT} ${CMAKE_BINARY_DIR}/e2e-artifacts/play)
      # The world takes its fixed ports: one run at a time.
      set_tests_properties(shell_play_e2e PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RUN_SERIAL TRUE)
      vesko_needs_frontend_page(shell_play_e2e)
    endif()
    if(TARGET vesko_fake_site_launcher)
      add_test(NAME shell_home_window_e2e
        COMMAND ${VESKO_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/home_window_e2e.py
                $<TARGET_FILE:vesko_fake_site_launcher> ${CMAKE_BINARY_DIR}/test-results)
      set_tests_properties(shell_home_window_e2e PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE TIMEOUT 180)
      add_test(NAME shell_session_outage_e2e
        COMMAND ${VESKO_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/session_outage_e2e.py
                $<TARGET_FILE:vesko_fake_site_launcher>)
      set_tests_properties(shell_session_outage_e2e PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE TIMEOUT 180)
      vesko_needs_frontend_page(shell_home_window_e2e shell_session_outage_e2e)
    endif()
  endif()
endif()
