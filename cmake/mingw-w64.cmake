# What the two Windows toolchain files share: Debian's MinGW-w64 (posix
# threads flavour) for CMAKE_SYSTEM_PROCESSOR, whose triplet is the one the
# release names for that architecture (packaging/identity.json).
set(CMAKE_SYSTEM_NAME Windows)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../packaging/identity.json identity)
string(JSON triple GET "${identity}" architectures ${CMAKE_SYSTEM_PROCESSOR} mingw)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static run-time libraries: the programs then run from any folder, under Wine or
# on Windows, without MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
