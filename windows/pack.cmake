# Packs vesk-win64.zip (run by windows/CMakeLists.txt with cmake -P):
#   -DSTAGE=dir -DZIP=zip -DOUTPUT=file.zip -DVESK=vesk.exe
#   -DRESAMPLE=vesk-resample.exe -DPAGE=vesk.html -DREADME=readme.txt -DLICENSE=LICENSE
#   -DLICENCES=NAME=SOURCE;...
# Text files get CR LF line ends, the readme a UTF-8 byte order mark, so
# that Notepad on every Windows shows them as written.

function(copy_text source destination bom)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  if(bom)
    string(ASCII 239 187 191 mark)  # EF BB BF
    set(text "${mark}${text}")
  endif()
  file(WRITE ${destination} "${text}")
endfunction()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/licences)
if(NOT EXISTS ${PAGE})
  message(FATAL_ERROR "${PAGE} not found: make web builds the page")
endif()
file(COPY ${VESK} ${RESAMPLE} ${PAGE} DESTINATION ${STAGE})  # the page as it is
copy_text(${README} ${STAGE}/readme.txt TRUE)
copy_text(${LICENSE} ${STAGE}/LICENSE.txt FALSE)  # Vesk's own
foreach(pair IN LISTS LICENCES)
  string(REGEX MATCH "^[^=]*" name ${pair})
  string(REGEX REPLACE "^[^=]*=" "" source ${pair})
  copy_text(${source} ${STAGE}/licences/${name} FALSE)
endforeach()

file(REMOVE ${OUTPUT})
execute_process(COMMAND ${ZIP} -q -X -r ${OUTPUT} .
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zip failed (${result})")
endif()
