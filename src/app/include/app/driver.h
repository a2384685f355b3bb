// One run of the program: start-up, the command line, the mode, close-down.
#pragma once

#include "io/output.h"
#include "io/file_api.h"

namespace kalvero {

// Runs the program on the arguments (argv[0] is the program name) and returns
// the exit status. Reports go to `standard_output` unless /o names a file;
// only the /o failures that stop a run before it starts go to
// `standard_error`. Each call is a whole, independent run.
int run_program(int argc, const char* const* argv, FileSystem& files, OutputSink& standard_output,
                OutputSink& standard_error);

}  // namespace kalvero
