# Tests of the Windows build (the windows preset): GoogleTest compiled with
# the cross compiler, and each test executable run under Wine as one CTest
# test.
#
# GoogleTest comes from Debian's googletest source package (/usr/src/googletest),
# as the installed libgtest-dev is built for Linux. gtest_discover_tests is
# replaced by one add_test per executable: each test case in a Wine process of
# its own would start Wine a few hundred times. A failing run still names its
# test cases in the output (outputOnFailure).
#
# Every test runs in the Wine prefix of this build tree (windows/wine-run.sh),
# which the fixture vesk_wine_prefix makes afresh at the start of a test run.

include_guard(GLOBAL)

set(VESK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian's googletest)")
if(NOT EXISTS ${VESK_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "${VESK_GOOGLETEST_SOURCE} not found: install googletest (debian-packages.txt)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VESK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The prefix, made once per test run; its tests need it.
set(VESK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/windows/wine-run.sh ${VESK_WINE_PREFIX})
add_test(NAME vesk_wine_prefix
         COMMAND ${PROJECT_SOURCE_DIR}/windows/wine-prefix.sh ${VESK_WINE_PREFIX})
set_tests_properties(vesk_wine_prefix PROPERTIES FIXTURES_SETUP vesk_wine_prefix)

# In place of GoogleTest's module: the executable as one test, in the prefix.
function(gtest_discover_tests target)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED vesk_wine_prefix)
endfunction()
