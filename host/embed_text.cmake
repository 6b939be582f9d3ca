# Writes INPUT into OUTPUT as a C++ raw string constant kHostScript.
file(READ "${INPUT}" text)
string(FIND "${text}" ")orvane_text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from host/host_script.js. Do not edit.\n#pragma once\n\nnamespace orvane {\ninline constexpr const char* kHostScript = R\"orvane_text(${text})orvane_text\";\n}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
