// Runs the program, in-process or as the built binary, and collects what it
// printed and its exit status.
#pragma once

#include <string>
#include <vector>

#include "io/file_api.h"

namespace kalvero::test {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;
};

// argv[0] is supplied. Runs with `files` (the host's by default).
RunResult run_in_process(const std::vector<std::string>& args, FileSystem* files = nullptr);

// Runs the built kalvero binary in `directory` (the current one if empty).
RunResult run_binary(const std::vector<std::string>& args, const std::string& directory = "");

// Runs any program the same way: standard input empty, standard output and
// error collected from files.
RunResult run_executable(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory = "");

// Splits a whole expected text written with the platform's "\n" newlines.
std::string read_text_file(const std::string& path);

}  // namespace kalvero::test
