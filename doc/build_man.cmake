# Turns the man page source into roff with scdoc, then drops the empty
# paragraph breaks that scdoc writes around section headings and indented
# blocks, which man page linters warn about. The page's date is the source's:
# SOURCE_DATE_EPOCH when it is set, else the date of the last commit of the
# source tree (with git, when it is one), else the day of the build.
#   cmake -DSCDOC=scdoc -DINPUT=kalvero.1.scd -DOUTPUT=kalvero.1
#         [-DGIT=git -DSOURCE_DIR=<source tree>] -P build_man.cmake
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "" AND GIT AND SOURCE_DIR)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE no_git)
  if(no_git)
    set(epoch "")
  endif()
endif()
if(epoch STREQUAL "")
  execute_process(COMMAND "${SCDOC}" INPUT_FILE "${INPUT}" OUTPUT_VARIABLE text RESULT_VARIABLE failed)
else()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${epoch}" "${SCDOC}"
                  INPUT_FILE "${INPUT}" OUTPUT_VARIABLE text RESULT_VARIABLE failed)
endif()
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
