# Project-wide compiler settings.
#
# The resampled values must come out digit for digit, so every floating-point
# operation is rounded on its own: no contraction into fused multiply-add, and
# no value-changing optimisation such as -ffast-math or -Ofast.

foreach(flags_var CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_DEBUG CMAKE_CXX_FLAGS_RELEASE
                  CMAKE_CXX_FLAGS_RELWITHDEBINFO CMAKE_CXX_FLAGS_MINSIZEREL)
  if("${${flags_var}}" MATCHES "-ffast-math|-Ofast|-funsafe-math-optimizations|-ffp-contract=fast")
    message(FATAL_ERROR "${flags_var} contains a value-changing floating-point option "
                        "(${${flags_var}}); Vesk's results must be rounded operation by operation.")
  endif()
endforeach()

add_compile_options(-ffp-contract=off -fno-fast-math)
add_compile_options(-Wall -Wextra -Wpedantic)
if(VESK_WERROR)
  add_compile_options(-Werror)
endif()

if(EMSCRIPTEN)
  # The page's module (web/): C++ exceptions are caught as on the other
  # systems (emscripten leaves them uncatchable by default).
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
endif()

if(VESK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VESK_TSAN)
  if(VESK_SANITIZE)
    message(FATAL_ERROR "VESK_TSAN and VESK_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(VESK_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VESK_FUZZ needs clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++")
endif()
