# Resource scripts of the Windows build, compiled by windres into COFF
# objects that are linked into the executable like any other object.
#
#   vesk_windows_resource_object(OUT_VAR SCRIPT [INCLUDE dir...] [DEPENDS file...])
#
# sets OUT_VAR to the object file compiled from SCRIPT. Files the script
# names (icons, manifests) are found in SCRIPT's folder and the INCLUDE
# folders. windres preprocesses the script with the C++ compiler in C mode.

include_guard(GLOBAL)

find_program(VESK_WINDRES NAMES x86_64-w64-mingw32-windres windres)
if(NOT VESK_WINDRES)
  message(FATAL_ERROR "windres not found: install binutils-mingw-w64-x86-64 (debian-packages.txt)")
endif()

function(vesk_windows_resource_object out_var script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "INCLUDE;DEPENDS")
  get_filename_component(script ${script} ABSOLUTE)
  get_filename_component(name ${script} NAME_WE)
  get_filename_component(dir ${script} DIRECTORY)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${name}_rc.obj)
  set(includes -I ${dir})
  foreach(include IN LISTS arg_INCLUDE)
    list(APPEND includes -I ${include})
  endforeach()
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${VESK_WINDRES} --preprocessor=${CMAKE_CXX_COMPILER} --preprocessor-arg=-E
            --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED ${includes}
            -O coff -i ${script} -o ${object}
    DEPENDS ${script} ${arg_DEPENDS}
    COMMENT "Compiling ${name}.rc"
    VERBATIM)
  set(${out_var} ${object} PARENT_SCOPE)
endfunction()
