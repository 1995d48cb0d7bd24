# Vesk's resources, compiled and embedded; included from ui/CMakeLists.txt.
# It needs vesk_resfile and embed_bytes.cmake from platform/res.
#
#   vesk_icons      icon/vesk.ico and the desktop icon PNGs, drawn at build
#                   time from icon/vesk.mvg by icon/make-icon.sh
#   vesk_resources  object library: EmbeddedResources() returns the bytes of
#                   vesk.res, which windres compiles from vesk.rc (dialogs 101
#                   and 104, icon group 107, the manifest); links vesk_resfile,
#                   the parser, publicly. Every program that shows the dialogs
#                   links it; an object library, so that the definition is
#                   linked in whatever the order of libraries on the link line
#   VESK_RES_FILE   (variable) the path of the compiled vesk.res
#   vesk_resources_fuzz_seed  with VESK_FUZZ: vesk.res copied into the work
#                   corpus of the resource parser's fuzzer
#
# Install: the desktop entry to share/applications, the icon PNGs to
# share/icons/hicolor/NxN/apps/vesk.png.
#
# Tools, all from Debian (debian-packages.txt): windres from
# binutils-mingw-w64-x86-64, convert from imagemagick, icotool from icoutils.
# windres preprocesses the script with the C++ compiler in C mode.

if(NOT TARGET vesk_resfile OR NOT DEFINED VESK_EMBED_BYTES_SCRIPT)
  message(FATAL_ERROR "ui/resources.cmake needs platform/res (vesk_resfile, embed_bytes.cmake)")
endif()

set(_vesk_res_src ${CMAKE_CURRENT_LIST_DIR})
set(_vesk_res_bin ${CMAKE_CURRENT_BINARY_DIR}/resources)

find_program(VESK_WINDRES NAMES x86_64-w64-mingw32-windres windres)
find_program(VESK_CONVERT NAMES convert-im6.q16 convert)
find_program(VESK_ICOTOOL NAMES icotool)
foreach(_tool VESK_WINDRES VESK_CONVERT VESK_ICOTOOL)
  if(NOT ${_tool})
    message(FATAL_ERROR "${_tool} not found: install binutils-mingw-w64-x86-64, imagemagick and "
                        "icoutils (debian-packages.txt), or configure with -DVESK_BUILD_UI=OFF")
  endif()
endforeach()

# The icons. Made at build time so that the drawing is the one source.
set(VESK_DESKTOP_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_vesk_icon_pngs)
foreach(_size IN LISTS VESK_DESKTOP_ICON_SIZES)
  list(APPEND _vesk_icon_pngs ${_vesk_res_bin}/icon/hicolor/${_size}/vesk.png)
endforeach()
add_custom_command(
  OUTPUT ${_vesk_res_bin}/icon/vesk.ico ${_vesk_icon_pngs}
  COMMAND sh ${_vesk_res_src}/icon/make-icon.sh ${_vesk_res_src}/icon/vesk.mvg
          ${_vesk_res_bin}/icon ${VESK_CONVERT} ${VESK_ICOTOOL}
  DEPENDS ${_vesk_res_src}/icon/make-icon.sh ${_vesk_res_src}/icon/vesk.mvg
  COMMENT "Drawing the Vesk icons"
  VERBATIM)
add_custom_target(vesk_icons ALL DEPENDS ${_vesk_res_bin}/icon/vesk.ico ${_vesk_icon_pngs})

# The compiled script. Run in the binary directory, so "icon/vesk.ico" names
# the icon just drawn; vesk.manifest is found through -I.
add_custom_command(
  OUTPUT ${_vesk_res_bin}/vesk.res
  COMMAND ${VESK_WINDRES} --preprocessor=${CMAKE_CXX_COMPILER} --preprocessor-arg=-E
          --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
          -I ${_vesk_res_src} -I ${_vesk_res_bin}
          -O res -i ${_vesk_res_src}/vesk.rc -o ${_vesk_res_bin}/vesk.res
  WORKING_DIRECTORY ${_vesk_res_bin}
  DEPENDS ${_vesk_res_src}/vesk.rc ${_vesk_res_src}/resource.h ${_vesk_res_src}/vesk.manifest
          ${_vesk_res_bin}/icon/vesk.ico
  COMMENT "Compiling vesk.rc"
  VERBATIM)

# The .res bytes as a C++ array behind EmbeddedResources().
add_custom_command(
  OUTPUT ${_vesk_res_bin}/embedded_resources.cpp
  COMMAND ${CMAKE_COMMAND} -DINPUT=${_vesk_res_bin}/vesk.res
          -DOUTPUT=${_vesk_res_bin}/embedded_resources.cpp
          -DHEADER=platform/res/resources.h -DNAMESPACE=vesk::platform
          -DFUNCTION=EmbeddedResources -P ${VESK_EMBED_BYTES_SCRIPT}
  DEPENDS ${_vesk_res_bin}/vesk.res ${VESK_EMBED_BYTES_SCRIPT}
  COMMENT "Embedding vesk.res"
  VERBATIM)

set(VESK_RES_FILE ${_vesk_res_bin}/vesk.res)

add_library(vesk_resources OBJECT ${_vesk_res_bin}/embedded_resources.cpp)
target_link_libraries(vesk_resources PUBLIC vesk_resfile)
add_dependencies(vesk_resources vesk_icons)

# The fuzzer's seed: the compiled script as built, copied into its corpus.
if(TARGET vesk_resources_fuzz)
  get_target_property(_vesk_fuzz_corpus vesk_resources_fuzz VESK_FUZZ_CORPUS)
  add_custom_command(
    OUTPUT ${_vesk_fuzz_corpus}/vesk.res
    COMMAND ${CMAKE_COMMAND} -E copy ${VESK_RES_FILE} ${_vesk_fuzz_corpus}/vesk.res
    DEPENDS ${VESK_RES_FILE}
    VERBATIM)
  add_custom_target(vesk_resources_fuzz_seed ALL DEPENDS ${_vesk_fuzz_corpus}/vesk.res)
  add_dependencies(vesk_resources_fuzz vesk_resources_fuzz_seed)
endif()

install(FILES ${_vesk_res_src}/vesk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(_size IN LISTS VESK_DESKTOP_ICON_SIZES)
  install(FILES ${_vesk_res_bin}/icon/hicolor/${_size}/vesk.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
