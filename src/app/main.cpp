#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/driver.h"
#include "io/console.h"

int main(int argc, char** argv) {
#if defined(SIGPIPE)
  // A reader that goes away is a failed write, reported as exit status 3,
  // not a signal that ends the run.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  kalvero::prepare_standard_streams();
  const std::vector<std::string> args = kalvero::command_line(argc, argv);
  std::vector<const char*> arg_pointers;
  for (const std::string& a : args) arg_pointers.push_back(a.c_str());
  arg_pointers.push_back(nullptr);
  kalvero::HostFileSystem files;
  kalvero::FileSink standard_output(stdout, false);
  kalvero::FileSink standard_error(stderr, false);
  return kalvero::run_program(static_cast<int>(args.size()), arg_pointers.data(), files, standard_output,
                              standard_error);
}
