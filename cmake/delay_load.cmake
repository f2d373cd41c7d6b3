# delay_load(target LIBRARIES name...): the DLLs of MinGW-w64's import
# libraries of those names are loaded when target first calls one of their
# functions instead of when it starts. Each import library is remade as a
# delay-import library of the same name (scripts/lib/delay_import_lib.py)
# in a folder of target's own that the linker searches before MinGW's, so
# every -l<name> of the link, Qt's included, takes it and no link interface
# changes.
#
# The helper that loads them (__delayLoadHelper2) is part of MinGW-w64's
# mingwex, which gcc links after every library; its delayimp, where
# Microsoft's tools keep the helper, is an empty archive. What happens when a
# DLL cannot be loaded is forms/errors_windows.cpp's.

function(delay_load target)
  cmake_parse_arguments(arg "" "" "LIBRARIES" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.delay-load)
  set(script ${PROJECT_SOURCE_DIR}/scripts/lib/delay_import_lib.py)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # The toolchain's assembler, beside its dlltool.
    string(REGEX REPLACE "dlltool$" "as" assembler "${CMAKE_DLLTOOL}")
    if(NOT EXISTS ${assembler})
      message(FATAL_ERROR "No assembler ${assembler} beside ${CMAKE_DLLTOOL}")
    endif()
    set(machine i386 --as ${assembler})
  else()
    set(machine i386:x86-64)
  endif()
  set(made "")
  foreach(name IN LISTS arg_LIBRARIES)
    find_library(import_library NAMES lib${name}.a NO_CACHE REQUIRED)
    add_custom_command(OUTPUT ${dir}/lib${name}.a
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${PYTHON3} ${script} --dlltool ${CMAKE_DLLTOOL} --nm ${CMAKE_NM} --ar ${CMAKE_AR}
              --machine ${machine} ${import_library} ${dir}/lib${name}.a
      DEPENDS ${import_library} ${script}
      COMMENT "Making a delay-import library of ${name} for ${target}"
      VERBATIM)
    list(APPEND made ${dir}/lib${name}.a)
    unset(import_library)
  endforeach()
  # A library left from a list that named more DLLs would still be found
  # first in the folder and go on delay-loading its DLL.
  file(GLOB present ${dir}/lib*.a)
  foreach(library IN LISTS present)
    if(NOT library IN_LIST made)
      file(REMOVE ${library})
    endif()
  endforeach()
  add_custom_target(${target}_delay_load DEPENDS ${made})
  add_dependencies(${target} ${target}_delay_load)
  # GNU ld orders the import tables' pieces by the names of the files they
  # come from (SORT(*) in its script for PE), so these libraries' folder must
  # be named the same in every build folder: relative to the one Ninja links
  # in. Absolute, the program's bytes would depend on where it was built.
  if(CMAKE_GENERATOR MATCHES "Ninja")
    file(RELATIVE_PATH search ${CMAKE_BINARY_DIR} ${dir})
  else()
    set(search ${dir})
  endif()
  target_link_options(${target} PRIVATE -L${search})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${made})
endfunction()
