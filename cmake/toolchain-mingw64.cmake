# Cross-compiling Vesk for 64-bit Windows with Debian's mingw-w64 (posix
# thread model, for std::thread), and running its tests under Wine.
#
#   cmake --preset windows      (CMakePresets.json names this file)
#
# Everything is linked statically (-static): the programs import only DLLs
# that every Windows has (kernel32, user32, comdlg32, msvcrt, ...).
# The tests run under Wine (cmake/VeskWindowsTests.cmake).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vesk_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_vesk_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vesk_mingw}-g++-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${_vesk_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
