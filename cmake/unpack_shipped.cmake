# Unpacks a shipped package into a fresh folder, as a user would install it:
# a zip as Windows' Explorer extracts it, a Debian package with dpkg-deb -x.
#   cmake -Dpackage=FILE -Droot=DIR -P unpack_shipped.cmake
if(NOT EXISTS "${package}")
  message(FATAL_ERROR "${package} is missing. The end-to-end tests run the shipped programs: "
                      "make them first with scripts/test package (or scripts/package --out <dir>).")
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
