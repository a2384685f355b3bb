// Runs a program in a POSIX shell, its output collected from files.
#include <sys/wait.h>

#include <cstdlib>

#include "support/fixture.h"
#include "support/run.h"

namespace kalvero::test {

namespace {

// Inside single quotes the shell expands nothing. A single quote in the text closes the quoting,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

}  // namespace

RunResult run_executable(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory) {
  TempDir capture;
  const std::string out = (capture.path() / "out").string(), err = (capture.path() / "err").string();
  std::string cmd;
  // With && a failed cd keeps the program from running, and the status is then cd's.
  if (!directory.empty()) cmd += "cd " + quote(directory) + " && ";
  cmd += quote(program);
  for (const std::string& a : args) cmd += " " + quote(a);
  cmd += " >" + quote(out) + " 2>" + quote(err) + " </dev/null";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  // Stays -1 when std::system fails or the shell is ended by a signal.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_text_file(out);
  r.err = read_text_file(err);
  return r;
}

}  // namespace kalvero::test
