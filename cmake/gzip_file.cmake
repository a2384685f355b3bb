# Compresses one file as a Debian package wants it: gzip -9n, with no name
# and no time in its header, so that the same file gives the same bytes.
#   cmake -DGZIP=gzip -DINPUT=<file> -DOUTPUT=<file.gz> -P gzip_file.cmake
execute_process(COMMAND "${GZIP}" -9nc "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${INPUT}")
endif()
