# The plugins' page scripts become functions of selv_shell_gtk (see page_scripts.h).
set(SELV_PLUGIN_SCRIPTS
  opener_click.js:opener_click_script
  dialog_overrides.js:dialog_override_script)
foreach(entry IN LISTS SELV_PLUGIN_SCRIPTS)
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 script)
  list(GET parts 1 function)
  set(input ${CMAKE_CURRENT_LIST_DIR}/${script})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/plugin_scripts/${function}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DFUNCTION=${function}
      -P ${CMAKE_CURRENT_LIST_DIR}/embed_script.cmake
    DEPENDS ${input} ${CMAKE_CURRENT_LIST_DIR}/embed_script.cmake
    COMMENT "Embedding ${script}"
    VERBATIM)
  target_sources(selv_shell_gtk PRIVATE ${output})
endforeach()
