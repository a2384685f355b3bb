/*
 * Runs the program either by calling run_program with string sinks or by handing the built binary
 * to run_executable; both give a RunResult, so tests can check them alike.
 */
#include "support/run.h"

#include <fstream>
#include <iterator>

#include "app/driver.h"

namespace kalvero::test {

RunResult run_in_process(const std::vector<std::string>& args, FileSystem* files) {
  HostFileSystem host;
  std::vector<const char*> argv{"kalvero"};
  // The pointers borrow from args, which outlives the call.
  for (const std::string& a : args) argv.push_back(a.c_str());
  StringSink out, err;
  RunResult r;
  r.status = run_program(static_cast<int>(argv.size()), argv.data(), files ? *files : host, out, err);
  r.out = out.text;
  r.err = err.text;
  return r;
}

std::string read_text_file(const std::string& path) {
  // Binary mode keeps line endings as written; a file that cannot be opened reads as empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RunResult run_binary(const std::vector<std::string>& args, const std::string& directory) {
  return run_executable(KALVERO_BINARY, args, directory);
}

}  // namespace kalvero::test
