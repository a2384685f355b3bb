#include "support/run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/driver.h"
#include "support/fixture.h"

namespace kalvero::test {

RunResult run_in_process(const std::vector<std::string>& args, FileSystem* files) {
  HostFileSystem host;
  std::vector<const char*> argv{"kalvero"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  StringSink out, err;
  RunResult r;
  r.status = run_program(static_cast<int>(argv.size()), argv.data(), files ? *files : host, out, err);
  r.out = out.text;
  r.err = err.text;
  return r;
}

static std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RunResult run_binary(const std::vector<std::string>& args, const std::string& directory) {
  TempDir capture;
  const std::string out = (capture.path() / "out").string(), err = (capture.path() / "err").string();
  std::string cmd;
  if (!directory.empty()) cmd += "cd " + quote(directory) + " && ";
  cmd += quote(KALVERO_BINARY);
  for (const std::string& a : args) cmd += " " + quote(a);
  cmd += " >" + quote(out) + " 2>" + quote(err) + " </dev/null";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_text_file(out);
  r.err = read_text_file(err);
  return r;
}

}  // namespace kalvero::test
