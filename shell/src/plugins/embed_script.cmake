# Writes OUTPUT, a C++ source whose function FUNCTION returns the text of INPUT.
file(READ ${INPUT} text)
string(FIND "${text}" ")SELV_SCRIPT\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter")
endif()
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}; edit that file.
#include \"plugins/page_scripts.h\"

std::string_view shell::plugins::${FUNCTION}() {
  return R\"SELV_SCRIPT(${text})SELV_SCRIPT\";
}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
