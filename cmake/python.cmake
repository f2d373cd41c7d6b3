# The one Python of the build, its packaging and its tests: Debian's, whose
# modules scripts/setup installs (python3-yaml, python3-pyatspi), never one
# that comes first on a user's PATH.
find_program(PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# What the end-to-end tests of both programs and of the installer share
# (testing/e2e/e2e_harness.py), for their PYTHONPATH.
set(E2E_PYTHONPATH ${PROJECT_SOURCE_DIR}/testing/e2e)

# e2e_cases(VAR FOLDER MODULE [METHODS]): what unittest finds to run in the
# test module FOLDER/MODULE.py, each class of its own that holds tests (or,
# with METHODS, each test as Class.method), found as the tests find it
# (testing/e2e/list_cases.py). Found again whenever the module changes, so a
# class added to it is registered by the next build, with no list of them
# to keep; a module that cannot be imported stops the configuration.
function(e2e_cases var folder module)
  cmake_parse_arguments(arg "METHODS" "" "" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/${module}.py)
  set(options "")
  if(arg_METHODS)
    set(options --methods)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH=${E2E_PYTHONPATH}
            ${PYTHON3} -m list_cases ${options} ${module}
    WORKING_DIRECTORY ${folder}
    OUTPUT_VARIABLE found ERROR_VARIABLE problem RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR found STREQUAL "")
    message(FATAL_ERROR "no test cases found in ${folder}/${module}.py:\n${problem}")
  endif()
  string(REPLACE "\n" ";" found "${found}")
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# add_e2e_classes(PREFIX FOLDER MODULE [LABELS ...] [FIXTURES ...]
#                 [ENVIRONMENT ...] [PROPERTIES ...]): one CTest test
# PREFIX.<class> for each class that e2e_cases finds in FOLDER/MODULE.py,
# run by unittest in FOLDER with the harness on its PYTHONPATH, the
# variables of ENVIRONMENT, the labels, the fixtures it requires and the
# other PROPERTIES (RESOURCE_LOCK x_display, TIMEOUT 240, ...).
function(add_e2e_classes prefix folder module)
  cmake_parse_arguments(arg "" "" "LABELS;FIXTURES;ENVIRONMENT;PROPERTIES" ${ARGN})
  e2e_cases(classes ${folder} ${module})
  foreach(class IN LISTS classes)
    add_test(NAME ${prefix}.${class}
             COMMAND ${PYTHON3} -m unittest -v ${module}.${class}
             WORKING_DIRECTORY ${folder})
    set_tests_properties(${prefix}.${class} PROPERTIES
      LABELS "${arg_LABELS}"
      FIXTURES_REQUIRED "${arg_FIXTURES}"
      ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;PYTHONPATH=${E2E_PYTHONPATH};${arg_ENVIRONMENT}"
      ${arg_PROPERTIES})
  endforeach()
endfunction()
