# The public recordings that tests and benchmarks read: real R-R files, ECG
# and EDF files from public repositories, published with their sources and
# licences beside the checkout and never copied into the repository.
#
#   VESK_DATA_DIR   where they are; by default the environment's
#                   VESK_DATA_DIR at the first configure, else the
#                   shared/data folder beside the checkout (or beside the
#                   repository this checkout is a worktree or a local clone of)
#
# Without the folder every other test still builds and runs, and the tests
# that read it are skipped, saying why. With CI=true a missing folder fails
# the configure (and each such test), so that CI never passes by skipping.

include_guard(GLOBAL)

# The Python of the test scripts (the oracles, the fuzz targets' public
# seeds). Debian's own python3 has python3-numpy and python3-scipy; another
# python3 earlier on PATH may not.
find_program(VESK_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VESK_SYSTEM_PYTHON AND NOT WIN32)
  message(FATAL_ERROR "/usr/bin/python3 not found: install python3-scipy (debian-packages.txt)")
endif()

# The default: the environment's VESK_DATA_DIR; else shared/data beside the
# checkout; else, for a checkout that is a git worktree or a clone of a
# repository on this machine, shared/data beside that repository's own
# checkout (so a worktree or a fresh clone elsewhere finds the same data).
function(_vesk_default_data_dir out)
  if(DEFINED ENV{VESK_DATA_DIR} AND NOT "$ENV{VESK_DATA_DIR}" STREQUAL "")
    set(${out} "$ENV{VESK_DATA_DIR}" PARENT_SCOPE)
    return()
  endif()
  set(beside "${PROJECT_SOURCE_DIR}/../shared/data")
  set(candidates "${beside}")
  find_program(_vesk_git git)
  if(_vesk_git)
    execute_process(COMMAND ${_vesk_git} rev-parse --path-format=absolute --git-common-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE common
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND common)
      list(APPEND candidates "${common}/../../shared/data")
    endif()
    execute_process(COMMAND ${_vesk_git} config --get remote.origin.url
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE origin
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    string(REGEX REPLACE "^file://" "" origin "${origin}")
    if(NOT failed AND origin MATCHES "^/")
      string(REGEX REPLACE "/\\.git/?$" "" origin "${origin}")
      list(APPEND candidates "${origin}/../shared/data")
    endif()
  endif()
  foreach(dir IN LISTS candidates)
    if(IS_DIRECTORY "${dir}")
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "${beside}" PARENT_SCOPE)
endfunction()
_vesk_default_data_dir(_vesk_data_default)
cmake_path(ABSOLUTE_PATH _vesk_data_default NORMALIZE)
set(VESK_DATA_DIR "${_vesk_data_default}" CACHE PATH
    "The public recordings the tests and benchmarks read (see README: Data)")
cmake_path(ABSOLUTE_PATH VESK_DATA_DIR NORMALIZE)
string(REGEX REPLACE "/$" "" VESK_DATA_DIR "${VESK_DATA_DIR}")

set(_vesk_ci "$ENV{CI}")
string(TOLOWER "${_vesk_ci}" _vesk_ci)
if(NOT IS_DIRECTORY "${VESK_DATA_DIR}")
  if(_vesk_ci MATCHES "^(true|1|yes)$")
    message(FATAL_ERROR "public data not found at ${VESK_DATA_DIR}: see README (CI=true: the "
                        "tests that read it may not be skipped)")
  endif()
  message(WARNING "public data not found at ${VESK_DATA_DIR}: the tests that read it are "
                  "skipped (see README; set VESK_DATA_DIR)")
endif()

# A test program that reads the public data: VESK_DATA_DIR as a string for
# tests/support/public_data.h.
function(vesk_reads_public_data target)
  target_compile_definitions(${target} PRIVATE VESK_DATA_DIR="${VESK_DATA_DIR}")
endfunction()

# A test script that reads the public data: it gets the folder as an
# argument and exits with 77 when it is missing, which CTest counts as
# skipped.
function(vesk_public_data_script test)
  set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
