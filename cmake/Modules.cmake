# Adds every direct subfolder of DIR that has a CMakeLists.txt, so each module owns its own list.
function(selv_add_subfolders dir)
  file(GLOB children RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${dir}/${child} AND EXISTS ${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# selv_paths(TARGET NAME PATH [NAME PATH]...)
# Each NAME becomes a `const char[]` holding PATH (generator expressions allowed) in TARGET's sources:
# where a test finds a built program or a file of the clone. A compile definition would write the
# clone's path into every batch of the target's unity build, and a clone elsewhere would find none of
# them in the compiler cache; here the paths live in one small source of their own, outside the
# batches, and the batches see only the names (a header included before each source).
function(selv_paths target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.paths)
  set(header "#pragma once\n")
  set(source "")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name path)
    string(APPEND header "extern const char selv_path_${name}[];\n#define ${name} selv_path_${name}\n")
    string(APPEND source "extern const char selv_path_${name}[] = \"${path}\";\n")
  endwhile()
  file(CONFIGURE OUTPUT ${dir}/paths.h CONTENT "${header}" @ONLY)
  file(GENERATE OUTPUT ${dir}/paths.cpp CONTENT "${source}")
  target_sources(${target} PRIVATE ${dir}/paths.cpp)
  set_source_files_properties(${dir}/paths.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_compile_options(${target} PRIVATE -include ${dir}/paths.h)
endfunction()

# selv_test(NAME LABEL <unit|x11|e2e|bench> SOURCES ... LIBS ... [TIMEOUT S] [ENVIRONMENT ...]
#           [RESOURCE_LOCK NAME] [WHOLE])
# One GoogleTest executable, its cases registered with CTest under the label (in the sanitized build,
# the executable as one test). Cases that take the same RESOURCE_LOCK (a fixed port, say) never run
# at the same time. WHOLE registers the executable as one test: for cases that share a set-up costing
# more than they do (a Wine prefix), which a process per case would make again for each.
function(selv_test name)
  cmake_parse_arguments(T "WHOLE" "LABEL;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  # Where a sanitized build runs the unit tests, this build leaves them out of `all` and registers
  # none: they are compiled and linked once, in the build that runs them. They stay in
  # compile_commands.json, so clang-tidy still reads them.
  set(left_out FALSE)
  if(T_LABEL STREQUAL "unit" AND NOT SELV_UNIT_TESTS)
    set(left_out TRUE)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${name} ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock selv_test_main)
  selv_warnings(${name})
  # A test file is checks and fixtures around code that its libraries build optimised; unoptimised,
  # the test files build in about a third less time.
  target_compile_options(${name} PRIVATE -O0)
  # `selv_unit_tests` builds the unit tests alone (the sanitized build runs nothing else).
  if(T_LABEL STREQUAL "unit")
    if(NOT TARGET selv_unit_tests)
      add_custom_target(selv_unit_tests)
    endif()
    add_dependencies(selv_unit_tests ${name})
  endif()
  if(left_out)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Tests that hold one fixed resource (a fixed port) never run at the same time. The lock comes
  # before ENVIRONMENT: an empty environment would otherwise take the next word as its value.
  set(lock)
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  # Under the sanitizers, starting a process costs more than most cases: each executable runs whole, as
  # one test, and the sanitized run starts a process per executable rather than one per case.
  if(SELV_SANITIZE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT 900 ${lock} ENVIRONMENT "${T_ENVIRONMENT}")
    return()
  endif()
  if(T_WHOLE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${lock} ENVIRONMENT "${T_ENVIRONMENT}")
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${lock} ENVIRONMENT "${T_ENVIRONMENT}")
endfunction()
