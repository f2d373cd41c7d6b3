# The release's fixed identity (packaging/identity.json: publisher, upgrade
# code, the names each ecosystem gives an architecture) and the names of its
# files, for the shipping builds that make them and for the tests that take
# them. A shipping build also writes its part of the release's description
# (release_part_file, release_write_part), which scripts/package joins into
# the release's release.json (packaging/release.py).
set(RELEASE_IDENTITY_FILE ${PROJECT_SOURCE_DIR}/packaging/identity.json)
file(READ ${RELEASE_IDENTITY_FILE} RELEASE_IDENTITY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${RELEASE_IDENTITY_FILE})
string(JSON RELEASE_PUBLISHER GET "${RELEASE_IDENTITY}" publisher)
string(JSON RELEASE_UPGRADE_CODE GET "${RELEASE_IDENTITY}" upgrade_code)

# release_arch_name(<var> <architecture> <ecosystem>): what the ecosystem
# (mingw, msi, winget, scoop, debian) calls the architecture.
function(release_arch_name var architecture ecosystem)
  string(JSON name GET "${RELEASE_IDENTITY}" architectures ${architecture} ${ecosystem})
  set(${var} ${name} PARENT_SCOPE)
endfunction()

# This build's architecture as the release names it: a Windows build's
# processor, natively the one whose Debian name is the machine's (none
# when the release knows no such architecture).
if(WIN32)
  set(RELEASE_ARCH ${CMAKE_SYSTEM_PROCESSOR})
else()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE RELEASE_DEBIAN_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(RELEASE_ARCH "")
  string(JSON count LENGTH "${RELEASE_IDENTITY}" architectures)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON architecture MEMBER "${RELEASE_IDENTITY}" architectures ${i})
    release_arch_name(debian ${architecture} debian)
    if(debian STREQUAL RELEASE_DEBIAN_ARCH)
      set(RELEASE_ARCH ${architecture})
    endif()
  endforeach()
endif()

# release_file_name(<var> zip|msi|deb <program> [<architecture>]): the name
# of a package of the release, for this build's architecture unless one is
# named.
function(release_file_name var kind program)
  set(architecture ${RELEASE_ARCH})
  if(ARGC GREATER 3)
    set(architecture ${ARGV3})
  endif()
  if(kind STREQUAL "deb")
    string(TOLOWER ${program} package)
    set(${var} ${package}_${PROJECT_VERSION}_${RELEASE_DEBIAN_ARCH}.deb PARENT_SCOPE)
  else()
    set(${var} ${program}-${PROJECT_VERSION}-windows-${architecture}.${kind} PARENT_SCOPE)
  endif()
endfunction()

# release_json_string(<var> <text>): TEXT as a JSON string.
function(release_json_string var text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${var} "\"${text}\"" PARENT_SCOPE)
endfunction()

# release_part_file(<kind> <name> [<key> <value>]...): one file this build
# makes, with what the release's description says of it; a value that
# starts with [ or { is JSON, any other a string. Generator expressions are
# allowed (the part is written at generation).
function(release_part_file kind name)
  set(entry "{}")
  release_json_string(value ${kind})
  string(JSON entry SET "${entry}" kind "${value}")
  release_json_string(value ${name})
  string(JSON entry SET "${entry}" name "${value}")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs key value)
    if(NOT value MATCHES "^[[{]")
      release_json_string(value "${value}")
    endif()
    string(JSON entry SET "${entry}" ${key} "${value}")
  endwhile()
  set_property(GLOBAL APPEND PROPERTY RELEASE_PART_FILES "${entry}")
endfunction()

# release_write_part(): BUILD/release-part.json, what this build adds to the
# release: the shared facts, its date, the objcopy that reads its programs'
# debug links, and its files.
function(release_write_part)
  get_property(entries GLOBAL PROPERTY RELEASE_PART_FILES)
  string(JOIN "," files ${entries})
  set(part "{}")
  release_json_string(value ${PROJECT_VERSION})
  string(JSON part SET "${part}" version "${value}")
  foreach(key publisher upgrade_code architectures)
    string(JSON value GET "${RELEASE_IDENTITY}" ${key})
    if(NOT key STREQUAL "architectures")
      release_json_string(value "${value}")
    endif()
    string(JSON part SET "${part}" ${key} "${value}")
  endforeach()
  string(JSON part SET "${part}" source "{\"date\": ${SHIPPING_EPOCH}}")
  release_json_string(value ${SHIPPING_OBJCOPY})
  string(JSON part SET "${part}" objcopy "${value}")
  string(JSON part SET "${part}" files "[${files}]")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/release-part.json CONTENT "${part}\n")
endfunction()
