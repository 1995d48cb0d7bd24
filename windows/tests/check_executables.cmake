# The Windows programs as a clean Windows machine meets them (cmake -P):
#   -DOBJDUMP=x86_64-w64-mingw32-objdump -DVESK=vesk.exe
#   -DRESAMPLE=vesk-resample.exe -DZIP_FILE=vesk-win64.zip
# Each executable imports only DLLs that every 64-bit Windows 10 has, and
# has the right subsystem; the zip holds the programs, the readme and the
# licences at its top.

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

check_executable(${VESK} GUI)
check_executable(${RESAMPLE} CUI)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP_FILE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list ${ZIP_FILE}")
endif()
foreach(entry vesk.exe vesk-resample.exe readme.txt licences/README.txt
        licences/gcc-runtime-libraries.txt licences/GPL-3.txt
        licences/mingw-w64-runtime-and-winpthreads.txt licences/CLI11.txt)
  if(NOT listing MATCHES "(^|\n)${entry}(\n|$)")
    message(FATAL_ERROR "${ZIP_FILE} lacks ${entry}:\n${listing}")
  endif()
endforeach()
