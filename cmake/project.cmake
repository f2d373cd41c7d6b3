# Helpers shared by every target of the project.

# Warnings up on every C++ target of ours, tests, probes and benchmarks
# included; never -ffast-math (the numeric rules are exact). The top-level
# CMakeLists.txt applies them to every folder it adds after this file, so the
# test framework built from source here stays out.
set(PROJECT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# The Windows programs of the cross builds run under the Wine of the test
# session, which may be that of a runner (scripts/lib/on-runner): the 32-bit
# ones on wine8-x86, since a test machine's kernel may run no 32-bit code.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/lib/wine64)
endif()

# A shipping build has no tests, so it needs no test framework either.
if(SHIPPING)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  # Debian ships GoogleTest as sources; build them with the cross compiler.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own CMake files define the GTest:: names.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# add_unit_test(name SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest program. Natively and under qemu-i386 each case is its own
# CTest test; in a Windows build the whole program is one test, since every
# start under Wine costs seconds (the program still reports each case).
function(add_unit_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest_main)
  set(properties TIMEOUT 600)
  if(arg_LABELS)
    list(APPEND properties LABELS "${arg_LABELS}")
  endif()
  if(CMAKE_CROSSCOMPILING AND WIN32)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES ${properties})
  endif()
endfunction()
