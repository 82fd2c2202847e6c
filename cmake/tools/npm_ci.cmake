# Runs `npm ci` in DIR when node_modules is missing or older than package.json or
# package-lock.json; otherwise leaves node_modules (and its timestamp) alone.
#   cmake -DNPM=... -DDIR=... -P npm_ci.cmake
set(installed ${DIR}/node_modules/.package-lock.json)
set(needed FALSE)
if(NOT EXISTS ${installed})
  set(needed TRUE)
else()
  foreach(input IN ITEMS ${DIR}/package-lock.json ${DIR}/package.json)
    if(${input} IS_NEWER_THAN ${installed})
      set(needed TRUE)
    endif()
  endforeach()
endif()
if(NOT needed)
  return()
endif()
execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm ci failed in ${DIR} (${result})")
endif()
# npm ci leaves node_modules newer than the package files; make sure of it for the next check.
file(TOUCH ${installed})
