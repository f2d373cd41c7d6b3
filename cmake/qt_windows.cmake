# Qt for Windows: the static Qt that scripts/qt-windows builds once per
# machine from Debian's own source package. A cross build of Mutefield finds
# it in that script's cache, or in QT_WINDOWS_PREFIX (a Qt of your own, built
# by scripts/qt-windows --build-from); configuring only looks, the script
# builds.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING))
  return()
endif()
# The script's Qt for this build's Windows: 64-bit unless the compiler's
# pointers are 32 bits wide.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QT_WINDOWS_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/qt-windows --arch x86)
else()
  set(QT_WINDOWS_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/qt-windows)
endif()
set(QT_WINDOWS_PREFIX "" CACHE PATH "A static Qt for Windows to build Mutefield with (default: scripts/qt-windows')")
if(QT_WINDOWS_PREFIX)
  get_filename_component(qt_windows_prefix "${QT_WINDOWS_PREFIX}" ABSOLUTE)
else()
  execute_process(COMMAND ${QT_WINDOWS_SCRIPT} --check
                  OUTPUT_VARIABLE qt_windows_prefix ERROR_VARIABLE qt_windows_error
                  RESULT_VARIABLE qt_windows_result OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT qt_windows_result EQUAL 0)
    string(STRIP "${qt_windows_error}" qt_windows_error)
    message(FATAL_ERROR "Mutefield for Windows needs Qt for Windows. ${qt_windows_error}\n"
                        "Or configure with -DBUILD_SILENT_ENTRY=OFF to build Voltamp only.")
  endif()
endif()
# find_package remembers where it found each of Qt's packages. When the Qt
# changes (other options make scripts/qt-windows a new cache entry), a build
# folder configured before would go on building with the old one.
string(FIND "${Qt6_DIR}" "${qt_windows_prefix}/" at)
if(Qt6_DIR AND NOT at EQUAL 0)
  string(REGEX REPLACE "/lib/cmake/Qt6/?$" "" old_prefix "${Qt6_DIR}")
  message(STATUS "Qt for Windows changed from ${old_prefix} to ${qt_windows_prefix}")
  get_cmake_property(cached CACHE_VARIABLES)
  foreach(name IN LISTS cached)
    string(FIND "$CACHE{${name}}" "${old_prefix}/" at)
    if(at EQUAL 0)
      unset(${name} CACHE)
    endif()
  endforeach()
endif()
list(APPEND CMAKE_PREFIX_PATH ${qt_windows_prefix})
# Qt's headers are read from the prefix: its folder must not reach the debug
# information, so that the same Qt in another folder links the same program.
add_compile_options(-ffile-prefix-map=${qt_windows_prefix}=qt)
# The Qt is built with stack protection (scripts/qt-windows), so whatever
# links it, the tests' programs too, needs the run-time's half of it (GCC's
# libssp), which the compiler links in only when it links with the flag.
add_link_options(-fstack-protector-strong)
# Qt's own tools (moc, rcc, uic) come from the machine's native Qt, the same
# version, which the cross build was made with.
set(QT_HOST_PATH /usr CACHE PATH "Native Qt whose tools the Windows build runs")
execute_process(COMMAND dpkg-query -L qt6-base-dev OUTPUT_VARIABLE host_files ERROR_QUIET)
string(REGEX MATCH "[^\n]*/cmake/Qt6HostInfo" host_info "${host_files}")
get_filename_component(host_cmake_dir "${host_info}" DIRECTORY)
set(QT_HOST_PATH_CMAKE_DIR "${host_cmake_dir}" CACHE PATH "Folder of the native Qt's CMake packages")
