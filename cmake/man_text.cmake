# Renders the man page as plain text, without the overstrikes that make bold
# and underlined letters on a terminal.
#   cmake -DMANDOC=<mandoc> -DINPUT=<kalvero.1> -DOUTPUT=<kalvero.txt> -P man_text.cmake
execute_process(COMMAND ${MANDOC} -T ascii -O width=78 ${INPUT}
  OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc failed on ${INPUT}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
file(WRITE ${OUTPUT} "${text}")
