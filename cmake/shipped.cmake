# The end-to-end tests run the programs users download: the packages that
# scripts/package (or the test command's package step) made in SHIPPED_DIR,
# unpacked by a test fixture into a fresh folder as a user would install them.
#
# Sets SHIPPED_VOLTAMP (on Windows) and SHIPPED_MUTEFIELD (on Windows, when
# the build has Mutefield, and natively) to the program's path there, and defines the fixture shipped.voltamp or
# shipped.mutefield that tests running it require. Both stay empty without
# SHIPPED_DIR: tests then run this build's own program.
set(SHIPPED_DIR "" CACHE PATH "Folder of the shipped packages the end-to-end tests run")
set(SHIPPED_VOLTAMP "")
set(SHIPPED_MUTEFIELD "")
if(NOT SHIPPED_DIR OR SHIPPING)
  return()
endif()

function(unpack_shipped name package)
  add_test(NAME shipped.${name}.unpack
           COMMAND ${CMAKE_COMMAND} -Dpackage=${SHIPPED_DIR}/${package}
                   -Droot=${PROJECT_BINARY_DIR}/shipped/${name}
                   -Dsource=${PROJECT_SOURCE_DIR} -Dpython=${PYTHON3}
                   -P ${PROJECT_SOURCE_DIR}/cmake/unpack_shipped.cmake)
  set_tests_properties(shipped.${name}.unpack PROPERTIES FIXTURES_SETUP shipped.${name} LABELS shipped)
endfunction()

if(WIN32)
  release_file_name(voltamp_zip zip Voltamp)
  unpack_shipped(voltamp ${voltamp_zip})
  set(SHIPPED_VOLTAMP ${PROJECT_BINARY_DIR}/shipped/voltamp/Voltamp.exe)
  if(BUILD_SILENT_ENTRY)
    release_file_name(mutefield_zip zip Mutefield)
    unpack_shipped(mutefield ${mutefield_zip})
    set(SHIPPED_MUTEFIELD ${PROJECT_BINARY_DIR}/shipped/mutefield/Mutefield.exe)
  endif()
else()
  release_file_name(mutefield_deb deb Mutefield)
  unpack_shipped(mutefield ${mutefield_deb})
  set(SHIPPED_MUTEFIELD ${PROJECT_BINARY_DIR}/shipped/mutefield/usr/bin/Mutefield)
endif()
