# The Windows programs as a clean Windows machine meets them (cmake -P):
#   -DOBJDUMP=x86_64-w64-mingw32-objdump -DVESK=vesk.exe
#   -DRESAMPLE=vesk-resample.exe -DZIP_FILE=vesk-win64.zip
# Each executable imports only DLLs that every 64-bit Windows 10 has, has
# the right subsystem and its resources (vesk.exe: dialogs 101 and 104, icon
# group 107; both: the manifest with the UTF-8 code page); the zip holds the
# programs, the page, the readme and the licences at its top.

cmake_policy(VERSION 3.25)

set(system_dlls advapi32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll shell32.dll
                user32.dll)

function(check_executable exe subsystem)
  execute_process(COMMAND ${OBJDUMP} -p ${exe} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump -p ${exe} failed")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  if(NOT imports)
    message(FATAL_ERROR "${exe}: no imports found in objdump's output")
  endif()
  foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${import}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST system_dlls)
      message(FATAL_ERROR "${exe} imports ${dll}, which is not a system DLL")
    endif()
    message(STATUS "${exe}: ${dll}")
  endforeach()
  if(NOT dump MATCHES "Subsystem[ \t]+0000000[23][ \t]+\\(Windows ${subsystem}\\)")
    message(FATAL_ERROR "${exe} is not a Windows ${subsystem} program")
  endif()
endfunction()

# Resources as TYPE:NAME ids, read from objdump's listing of the resource
# directory (types indented by 3 spaces, names by 5).
function(check_resources exe)
  execute_process(COMMAND ${OBJDUMP} -p ${exe} OUTPUT_VARIABLE dump)
  string(REPLACE "\n" ";" lines "${dump}")
  set(found)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+   Entry: ID: 0x([0-9a-f]+),")
      math(EXPR type "0x${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[0-9a-f]+     Entry: ID: 0x([0-9a-f]+),")
      math(EXPR name "0x${CMAKE_MATCH_1}")
      list(APPEND found "${type}:${name}")
    endif()
  endforeach()
  foreach(want IN LISTS ARGN)
    if(NOT want IN_LIST found)
      message(FATAL_ERROR "${exe} lacks the resource ${want} (type:name); it has ${found}")
    endif()
  endforeach()
  file(STRINGS ${exe} manifest REGEX "activeCodePage")
  if(NOT manifest MATCHES "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>")
    message(FATAL_ERROR "${exe}: no manifest with the UTF-8 active code page")
  endif()
endfunction()

check_executable(${VESK} GUI)
check_executable(${RESAMPLE} CUI)
# RT_DIALOG 5, RT_GROUP_ICON 14, RT_MANIFEST 24 (CREATEPROCESS_MANIFEST_RESOURCE_ID 1)
check_resources(${VESK} 5:101 5:104 14:107 24:1)
check_resources(${RESAMPLE} 24:1)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP_FILE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list ${ZIP_FILE}")
endif()
foreach(entry vesk.exe vesk-resample.exe vesk.html readme.txt LICENSE.txt licences/README.txt
        licences/gcc-runtime-libraries.txt licences/GPL-3.txt
        licences/mingw-w64-runtime-and-winpthreads.txt licences/CLI11.txt
        licences/DejaVu-fonts.txt licences/pocketfft.txt licences/emscripten.txt
        licences/fmt.txt licences/fast_float.txt)
  if(NOT listing MATCHES "(^|\n)${entry}(\n|$)")
    message(FATAL_ERROR "${ZIP_FILE} lacks ${entry}:\n${listing}")
  endif()
endforeach()
