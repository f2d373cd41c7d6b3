# How the programs users download are built: optimised, stripped, with their
# debug information in a file beside them, and the same bytes from the same
# commit whatever the folder or the time of the build.

# The time stamp of everything shipped: the commit's, so that two builds of
# one commit agree. scripts/package exports it; a build by hand takes it from
# the sources' stamp (git's, or the file an unpacked source archive carries).
set(SOURCE_TREE ${PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/source_tree.py)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SHIPPING_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND ${SOURCE_TREE} stamp ${PROJECT_SOURCE_DIR} --field date
                  OUTPUT_VARIABLE SHIPPING_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_VARIABLE stamp_error RESULT_VARIABLE stamp_result)
  if(NOT stamp_result EQUAL 0)
    string(STRIP "${stamp_error}" stamp_error)
    message(FATAL_ERROR "${stamp_error}")
  endif()
  # A commit made after configuring dates the next build anew.
  if(EXISTS ${PROJECT_SOURCE_DIR}/source-stamp)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/source-stamp)
  else()
    execute_process(COMMAND git rev-parse --absolute-git-dir WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${git_dir}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
endif()
if(NOT SHIPPING_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, not '${SHIPPING_EPOCH}'.")
endif()

# No folder of the build machine ends up in a program or its debug
# information. GCC tries the last map first, so the build folder, which may
# lie inside the source folder, comes last.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

if(WIN32)
  # The linker would stamp the PE header with the time of the link; the
  # strip below dates it at the commit instead.
  add_link_options(-Wl,--no-insert-timestamp)
  # Each function and datum in a section of its own, and the sections nothing
  # refers to dropped at the link: the programs are linked statically, with
  # much of the run-time libraries (and of Qt) that they never call.
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
  # Stack protection and the checked forms of the C library's buffer
  # functions, as Debian builds the Linux package (below). The canary and
  # what ends a process whose canary was overwritten are each program's own
  # (its stack_protector file says why); the checked functions are GCC's
  # libssp, linked in statically, which the compiler does only when it links
  # with the same flag.
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
  add_link_options(-fstack-protector-strong)
  # 32-bit Windows finds exception handlers through records on the stack, so
  # an overflow could point one at any code of the image. Nothing in these
  # programs installs one: GCC's exceptions on x86 are DWARF ones, and
  # neither MinGW-w64's run-time nor Qt writes a handler record (no code of
  # theirs stores to %fs:0), so the images are marked as having no handler
  # at all and Windows calls none in them.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_link_options(-Wl,--no-seh)
  endif()
else()
  # What Debian's own packages are built with (dpkg-buildflags), so the
  # package meets the distribution's hardening checks.
  add_compile_options(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection
                      -fcf-protection)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

find_program(SHIPPING_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)

# ship_program(target): after each link, moves the debug information of
# `target` to <program>.debug beside it and strips the program, leaving a
# debug link (file name and checksum) by which a debugger finds the file.
function(ship_program target)
  set(program $<TARGET_FILE:${target}>)
  # A Windows program is padded to 8 bytes with its checksum set, as signing
  # leaves it, so that removing a signature gives back the unsigned program.
  set(finish_pe "")
  if(WIN32)
    set(finish_pe COMMAND ${PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/windows/pe_checksum.py ${program})
  endif()
  # objcopy writes a new PE header and stamps it with the current time unless
  # SOURCE_DATE_EPOCH says otherwise.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SHIPPING_EPOCH} ${SHIPPING_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug ${program} ${program}.debug
    # .comment only names the compiler; Debian strips it too.
    COMMAND ${objcopy} --strip-all --remove-section=.comment ${program}
    # Made from the debug file's own folder, the link names the file without
    # a path.
    COMMAND ${objcopy} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug ${program}
    ${finish_pe}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
