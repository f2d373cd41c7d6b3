# The 32-bit Linux build's platform: the wine8-x86 runner
# (scripts/windows-runner) holds the 32-bit GMP that the exact model links
# and the qemu-i386 that runs the programs, since a test machine's kernel
# may run no 32-bit code. Configuring only looks; scripts/windows-runner
# makes the runner.
if(NOT (CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SIZEOF_VOID_P EQUAL 4))
  return()
endif()
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows-runner wine8-x86 --check
                OUTPUT_VARIABLE x86_runner ERROR_VARIABLE x86_runner_error
                RESULT_VARIABLE x86_runner_result OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT x86_runner_result EQUAL 0)
  string(STRIP "${x86_runner_error}" x86_runner_error)
  message(FATAL_ERROR "The 32-bit Linux build needs the wine8-x86 runner. ${x86_runner_error}")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${x86_runner}/root)
# The same emulated processor as the 32-bit Windows tests' (scripts/lib/on-runner
# says why this one).
set(CMAKE_CROSSCOMPILING_EMULATOR ${x86_runner}/qemu/qemu-i386 -cpu Westmere)
# The programs are static: GMP from its archives, not its shared objects.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
