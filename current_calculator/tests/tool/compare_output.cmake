# Runs a tool on an input file and compares its output with the expected one
# byte for byte, and its exit code with the expected code.
#   cmake -DCOMMAND=<tool;args> -DINPUT=<file> -DEXPECTED=<file> -DEXIT_CODE=<n> -P compare_output.cmake
execute_process(COMMAND ${COMMAND}
                INPUT_FILE ${INPUT}
                OUTPUT_VARIABLE actual
                ERROR_VARIABLE errors
                RESULT_VARIABLE code)
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs\n--- expected\n${expected}--- actual\n${actual}--- stderr\n${errors}")
endif()
if(NOT code STREQUAL EXIT_CODE)
  message(FATAL_ERROR "exit code ${code}, expected ${EXIT_CODE}\n${errors}")
endif()
