# The web pages and the window icon, built into the program through generated sources.
#
# With SELV_EMBED_PAGES on, the chain is: npm ci (only when node_modules is missing or older than
# package-lock.json) -> npm run build (only when a page source changes) -> embed_pages, which
# compresses every file of the page folder with brotli into a sorted table. Each generated file is
# rewritten only when its content changes, so an unchanged result compiles nothing again.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)

set(SELV_FRONTEND_DIR ${PROJECT_SOURCE_DIR}/frontend CACHE PATH "The page build's folder")
# The program's pages are built with the settings of frontend/.env* (the hosted services), into
# frontend/dist-track-public, unless Vite variables are given here: then with those, into this build
# folder (the development stand-ins' build of scripts/run.sh --stand-in, whose pages must never
# reach the default build's).
set(SELV_PAGE_SETTINGS "" CACHE STRING "Vite variables (NAME=VALUE;...) for a build of the program's pages of this build folder's own")
if(SELV_PAGE_SETTINGS)
  set(SELV_PAGES_DIR ${CMAKE_BINARY_DIR}/pages)
else()
  set(SELV_PAGES_DIR ${SELV_FRONTEND_DIR}/dist-track-public)
endif()
set(SELV_ICON_PNG ${PROJECT_SOURCE_DIR}/icons-public/32x32.png)

add_executable(selv_embed_pages ${CMAKE_CURRENT_LIST_DIR}/tools/embed_pages.cpp)
target_link_libraries(selv_embed_pages PRIVATE PkgConfig::BROTLI)
selv_warnings(selv_embed_pages)

add_executable(selv_embed_icon ${CMAKE_CURRENT_LIST_DIR}/tools/embed_icon.cpp)
target_link_libraries(selv_embed_icon PRIVATE PkgConfig::PNG)
selv_warnings(selv_embed_icon)

# A generated table of bytes is an object of its own, out of its target's batches: it changes with
# every page build and recompiles alone, and a program that brings its own table (the test pages)
# never pulls the library's in beside it.
function(selv_generated_alone source)
  set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# selv_page_table(TARGET FUNCTION NAMESPACE::NAME [FOLDER DIR] [AFTER FILE...])
# Adds to TARGET a generated source defining `shell::PageTable NAMESPACE::NAME()` over the files
# of DIR (no DIR: an empty table). AFTER names files whose change means DIR has changed.
function(selv_page_table target)
  cmake_parse_arguments(P "" "FUNCTION;FOLDER" "AFTER" ${ARGN})
  string(MAKE_C_IDENTIFIER ${P_FUNCTION} stem)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${stem}.cpp)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/generated)
  if(P_FOLDER)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${P_FOLDER}/*)
    set(folder ${P_FOLDER})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND selv_embed_pages ${out} ${P_FUNCTION} ${folder}
    DEPENDS selv_embed_pages ${P_AFTER} ${files}
    COMMENT "Embedding the pages of ${P_FUNCTION}"
    VERBATIM)
  selv_generated_alone(${out})
  target_sources(${target} PRIVATE ${out})
endfunction()

# Adds to TARGET selvanite::config::embedded_pages(): the built pages, or an empty table.
function(selv_embed_pages target)
  if(NOT SELV_EMBED_PAGES)
    selv_page_table(${target} FUNCTION selvanite::config::embedded_pages)
    return()
  endif()
  find_program(SELV_NPM npm REQUIRED)
  set(dir ${SELV_FRONTEND_DIR})
  if(NOT EXISTS ${dir}/package.json OR NOT EXISTS ${dir}/package-lock.json)
    message(FATAL_ERROR "No page build at ${dir} (package.json and package-lock.json); "
      "configure with -DSELV_EMBED_PAGES=OFF to build without pages")
  endif()

  # The script decides by timestamps, so a new build folder over installed packages skips npm ci.
  set(installed ${dir}/node_modules/.package-lock.json)
  add_custom_command(OUTPUT ${installed}
    COMMAND ${CMAKE_COMMAND} -DNPM=${SELV_NPM} -DDIR=${dir}
      -P ${PROJECT_SOURCE_DIR}/cmake/tools/npm_ci.cmake
    DEPENDS ${dir}/package-lock.json ${dir}/package.json
      ${PROJECT_SOURCE_DIR}/cmake/tools/npm_ci.cmake
    COMMENT "Installing the page build's packages when needed (npm ci)"
    VERBATIM)

  file(GLOB_RECURSE page_sources CONFIGURE_DEPENDS ${dir}/src/* ${dir}/public/*)
  file(GLOB page_settings CONFIGURE_DEPENDS ${dir}/*.html ${dir}/vite.config.* ${dir}/tsconfig*.json
    ${dir}/package.json ${dir}/package-lock.json)
  set(built ${CMAKE_CURRENT_BINARY_DIR}/generated/pages.stamp)
  if(SELV_PAGE_SETTINGS)
    set(page_build ${CMAKE_COMMAND} -E env ${SELV_PAGE_SETTINGS}
      ${SELV_NPM} run build -- --outDir ${SELV_PAGES_DIR} --emptyOutDir --logLevel warn)
  else()
    set(page_build ${SELV_NPM} run build)
  endif()
  add_custom_command(OUTPUT ${built}
    COMMAND ${page_build}
    COMMAND ${CMAKE_COMMAND} -E touch ${built}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${installed} ${page_sources} ${page_settings}
    COMMENT "Building the pages (npm run build)"
    VERBATIM)
  set_property(GLOBAL PROPERTY SELV_PAGES_BUILT ${built})
  set_property(GLOBAL PROPERTY SELV_PAGES_TARGET ${target})

  # The page folder is rewritten by the page build, so its listing comes from the stamp, not a glob.
  string(MAKE_C_IDENTIFIER selvanite::config::embedded_pages stem)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${stem}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND selv_embed_pages ${out} selvanite::config::embedded_pages ${SELV_PAGES_DIR}
    DEPENDS selv_embed_pages ${built}
    COMMENT "Embedding the pages"
    VERBATIM)
  selv_generated_alone(${out})
  target_sources(${target} PRIVATE ${out})
endfunction()

# selv_embed_test_pages(TARGET FOLDER DIR SETTINGS VAR=VALUE...)
# Creates the object library TARGET defining selvanite::config::embedded_pages() over a second
# page build into DIR, made with the Vite variables SETTINGS (pages for a test program, e.g. one
# whose sign-in goes to a local stand-in). A program that links TARGET carries these pages: its
# own object defines the function, so the archive member of selv_config holding the normal table
# is never pulled into that link. Needs SELV_EMBED_PAGES and a selv_embed_pages call before it.
function(selv_embed_test_pages target)
  cmake_parse_arguments(P "" "FOLDER" "SETTINGS" ${ARGN})
  get_property(normal_build GLOBAL PROPERTY SELV_PAGES_BUILT)
  get_property(normal_target GLOBAL PROPERTY SELV_PAGES_TARGET)
  if(NOT normal_build)
    message(FATAL_ERROR "selv_embed_test_pages(${target}) needs the normal page build first")
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.stamp)
  # After the normal build: its packages are installed, and two Vite builds never share the CPUs.
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E env ${P_SETTINGS}
      ${SELV_NPM} run build -- --outDir ${P_FOLDER} --emptyOutDir --logLevel warn
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${SELV_FRONTEND_DIR}
    DEPENDS ${normal_build}
    COMMENT "Building the pages of ${target}"
    VERBATIM)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND selv_embed_pages ${out} selvanite::config::embedded_pages ${P_FOLDER}
    DEPENDS selv_embed_pages ${stamp}
    COMMENT "Embedding the pages of ${target}"
    VERBATIM)
  add_library(${target} OBJECT ${out})
  add_dependencies(${target} ${normal_target})
  target_link_libraries(${target} PRIVATE selv_shell)
  selv_warnings(${target})
endfunction()

# Adds to TARGET selvanite::config::detail::embedded_icon_pixels() from icons-public/32x32.png.
function(selv_embed_window_icon target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/window_icon_pixels.cpp)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/generated)
  add_custom_command(OUTPUT ${out}
    COMMAND selv_embed_icon ${out} ${SELV_ICON_PNG}
    DEPENDS selv_embed_icon ${SELV_ICON_PNG}
    COMMENT "Embedding the window icon"
    VERBATIM)
  selv_generated_alone(${out})
  target_sources(${target} PRIVATE ${out})
endfunction()
