# Our own targets compile with every warning as an error; third-party headers are system includes.
function(selv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
