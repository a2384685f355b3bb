# Turns the man page source into roff with scdoc, then drops the empty
# paragraph breaks that scdoc writes around section headings and indented
# blocks, which man page linters warn about.
#   cmake -DSCDOC=scdoc -DINPUT=kalvero.1.scd -DOUTPUT=kalvero.1 -P build_man.cmake
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${INPUT}" OUTPUT_VARIABLE text RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "scdoc failed on ${INPUT}")
endif()
set(previous "")
while(NOT text STREQUAL previous)
  set(previous "${text}")
  # The break that ends an indented block belongs after it.
  string(REPLACE "\n.P\n.RE\n" "\n.RE\n.P\n" text "${text}")
  string(REGEX REPLACE "\n\\.P\n(\\.SH|\\.SS|\\.RE|\\.P\n)" "\n\\1" text "${text}")
  string(REGEX REPLACE "\n(\\.TH [^\n]*|\\.SH [^\n]*|\\.SS [^\n]*)\n\\.P\n" "\n\\1\n" text "${text}")
endwhile()
file(WRITE "${OUTPUT}" "${text}")
