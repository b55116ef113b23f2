# Cross-builds the Windows x64 deliverables with Debian's MinGW-w64 (posix threads), from Linux.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DLN27_WIN_DEPS=<folder with the cross-built libjpeg, libpng and googletest>
# JUCE's CMake config and its juceaide tool stay the Linux ones: juceaide runs on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LN27_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LN27_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LN27_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LN27_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${LN27_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${LN27_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# LN27_WIN_DEPS: the folder scripts/windows-deps.sh installs the cross-built libraries into.
set(CMAKE_FIND_ROOT_PATH /usr/${LN27_MINGW_TRIPLE})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LN27_WIN_DEPS)
if(LN27_WIN_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${LN27_WIN_DEPS})
    list(APPEND CMAKE_PREFIX_PATH ${LN27_WIN_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# BOTH, so find_package(JUCE) still finds Debian's JUCE config under /usr/lib.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# JUCE's larger translation units pass the COFF section limit without big objects. GCC cannot
# align Win64 stack slots to 32 bytes, so the assembler turns aligned AVX moves into unaligned ones.
set(CMAKE_C_FLAGS_INIT "-Wa,-mbig-obj -Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj -Wa,-muse-unaligned-vector-move")

# The host's JUCE config sits under a multiarch folder that a Windows target does not search.
if(NOT JUCE_DIR)
    file(GLOB LN27_HOST_JUCE_DIRS /usr/lib/*/cmake/JUCE-* /usr/lib/cmake/JUCE-* /usr/local/lib/cmake/JUCE-*)
    if(LN27_HOST_JUCE_DIRS)
        list(GET LN27_HOST_JUCE_DIRS 0 LN27_HOST_JUCE_DIR)
        set(JUCE_DIR ${LN27_HOST_JUCE_DIR} CACHE PATH "JUCE's CMake config (the build machine's)" FORCE)
    endif()
endif()

# No MinGW runtime DLLs next to the binaries: libgcc, libstdc++ and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs (gtest discovery, ctest) run through wine.
find_program(LN27_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT LN27_WINE64)
    find_program(LN27_WINE64 NAMES wine64 wine)
endif()
if(LN27_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LN27_WINE64})
endif()
