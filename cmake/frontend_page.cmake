# Which page the launcher embeds: the front end, built from frontend/ with npm
# when its packages are installed, else the placeholder page of
# src/shell/placeholder. Configure says which; the window tests that look at
# the front end's page fail at once with VESKO_PLACEHOLDER_PAGE_NOTE in a
# build with the placeholder (tests/shell/e2e/tests.cmake).
#
#   vesko_frontend_page(<front end folder> <variable>)
#
# sets <variable> to "frontend" or "placeholder".
set(VESKO_PLACEHOLDER_PAGE_NOTE
  "This build embeds the placeholder page (src/shell/placeholder), not the front end: \
frontend/node_modules does not hold the front end's packages. To embed the front end, run \
`bash scripts/frontend-packages.sh`, then configure again.")

function(vesko_frontend_page frontend_dir out)
  if(EXISTS ${frontend_dir}/node_modules AND EXISTS ${frontend_dir}/package.json)
    message(STATUS "Embedding the front end, built from ${frontend_dir} with npm")
    set(${out} frontend PARENT_SCOPE)
  else()
    message(WARNING "${VESKO_PLACEHOLDER_PAGE_NOTE}")
    set(${out} placeholder PARENT_SCOPE)
  endif()
endfunction()
