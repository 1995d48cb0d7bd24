# Assembles vesk.html (run by web/CMakeLists.txt with cmake -P):
#   -DPAGE_DIR=web/page -DMODULE_JS=vesk-resample.js -DMODULE_WASM=vesk-resample.wasm
#   -DVERSION=x.y.z -DMAX_BYTES=n -DOUTPUT=vesk.html
# page/vesk.html holds the placeholders: the style, the page's script, and
# inside a script element of type text/plain the worker's source, the
# emscripten module's script followed by worker.js. The module's WebAssembly
# goes into the page as base64, which the page decodes and hands the worker.
# Nothing of it may end the element it stands in early.

cmake_policy(VERSION 3.25)

file(READ ${PAGE_DIR}/vesk.html page)
file(READ ${PAGE_DIR}/page.css style)
file(READ ${PAGE_DIR}/page.js script)
file(READ ${PAGE_DIR}/worker.js worker)
file(READ ${MODULE_JS} module)

# Base64 of the module's bytes (coreutils' base64, on one line).
find_program(_base64 base64 REQUIRED)
execute_process(COMMAND ${_base64} -w 0 ${MODULE_WASM} OUTPUT_VARIABLE wasm_base64
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "base64 ${MODULE_WASM} failed")
endif()
string(STRIP "${wasm_base64}" wasm_base64)

foreach(part style script worker module)
  string(TOLOWER "${${part}}" _lower)
  foreach(bad "</script" "<!--" "</style")
    string(FIND "${_lower}" "${bad}" _at)
    if(NOT _at EQUAL -1)
      message(FATAL_ERROR "the ${part} holds \"${bad}\", which would end its element in the page")
    endif()
  endforeach()
endforeach()

# string(REPLACE) is used rather than configure_file: the module's text
# holds @ and ${} of its own.
string(REPLACE "@VESK_VERSION@" "${VERSION}" page "${page}")
string(REPLACE "/*@VESK_STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@VESK_WORKER@*/" "${module}\n${worker}" page "${page}")
string(REPLACE "@VESK_WASM_BASE64@" "${wasm_base64}" page "${page}")
string(REPLACE "/*@VESK_SCRIPT@*/" "${script}" page "${page}")

file(WRITE ${OUTPUT} "${page}")
file(SIZE ${OUTPUT} _size)
if(_size GREATER MAX_BYTES)
  message(FATAL_ERROR "vesk.html is ${_size} bytes, above its limit of ${MAX_BYTES}")
endif()
file(SIZE ${MODULE_WASM} _wasm_size)
message(STATUS "vesk.html: ${_size} bytes (the module ${_wasm_size} bytes)")
