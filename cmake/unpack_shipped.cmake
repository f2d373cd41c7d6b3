# Unpacks a shipped package into a fresh folder, as a user would install it:
# a zip as Windows' Explorer extracts it, a Debian package with dpkg-deb -x.
#   cmake -Dpackage=FILE -Droot=DIR -Dsource=SOURCE_DIR -Dpython=PYTHON3 -P unpack_shipped.cmake
# A package of another tree is refused: the tests would pass or fail for a
# program that is not the one the tree builds.
if(NOT EXISTS "${package}")
  message(FATAL_ERROR "${package} is missing. The end-to-end tests run the shipped programs: "
                      "make them first with scripts/test package (or scripts/package --out <dir>).")
endif()
get_filename_component(release "${package}" DIRECTORY)
execute_process(COMMAND "${python}" "${source}/packaging/source_tree.py" check-release "${release}" "${source}"
                RESULT_VARIABLE same_tree ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
if(NOT same_tree EQUAL 0)
  message(FATAL_ERROR "${why}")
endif()
file(REMOVE_RECURSE "${root}")
file(MAKE_DIRECTORY "${root}")
if(package MATCHES "\\.deb$")
  execute_process(COMMAND dpkg-deb -x "${package}" "${root}" COMMAND_ERROR_IS_FATAL ANY)
else()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${package}"
                  WORKING_DIRECTORY "${root}" COMMAND_ERROR_IS_FATAL ANY)
endif()
message(STATUS "unpacked ${package} into ${root}")
