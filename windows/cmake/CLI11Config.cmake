# CLI11 for the cross builds: Windows, and the page (the web preset). CLI11
# is header-only; Debian's package config points at /usr/include, which must
# not reach a cross compiler (it holds the Linux C library's headers), so
# the target sees a folder of its own that holds only a link to
# /usr/include/CLI.

if(NOT TARGET CLI11::CLI11)
  set(_vesk_cli11_include ${CMAKE_BINARY_DIR}/cli11-include)
  if(NOT EXISTS /usr/include/CLI/CLI.hpp)
    message(FATAL_ERROR "/usr/include/CLI/CLI.hpp not found: install libcli11-dev (debian-packages.txt)")
  endif()
  file(MAKE_DIRECTORY ${_vesk_cli11_include})
  file(CREATE_LINK /usr/include/CLI ${_vesk_cli11_include}/CLI SYMBOLIC)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_vesk_cli11_include})
endif()
set(CLI11_FOUND TRUE)
