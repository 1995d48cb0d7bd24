# Writes a C++ source that holds the bytes of a file and returns them from a
# function:
#
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DHEADER=<include>
#         -DNAMESPACE=<ns> -DFUNCTION=<name> -P embed_bytes.cmake
#
# The function is `std::span<const std::byte> NAMESPACE::FUNCTION()`, declared
# in HEADER. The array is 4-byte aligned, as resource data is when loaded.

foreach(var INPUT OUTPUT HEADER NAMESPACE FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_bytes.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "embed_bytes.cmake: ${INPUT} is empty")
endif()
math(EXPR byte_count "${hex_length} / 2")

# 16 bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
       "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(input_name "${INPUT}" NAME)

set(source "// Generated from ${input_name} by embed_bytes.cmake; do not edit.

#include \"${HEADER}\"

#include <cstddef>
#include <span>

namespace ${NAMESPACE} {
namespace {

alignas(4) constexpr unsigned char kBytes[${byte_count}] = {
${bytes}
};

}  // namespace

std::span<const std::byte> ${FUNCTION}() { return std::as_bytes(std::span(kBytes)); }

}  // namespace ${NAMESPACE}
")

# Rewrite only on change, so that dependants rebuild only when the bytes do.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old_source)
  if(old_source STREQUAL source)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${source}")
