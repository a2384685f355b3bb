#include <csignal>
#include <cstdio>

#include "app/driver.h"

int main(int argc, char** argv) {
#if defined(SIGPIPE)
  // A reader that goes away is a failed write, reported as exit status 3,
  // not a signal that ends the run.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  kalvero::HostFileSystem files;
  kalvero::FileSink standard_output(stdout, false);
  kalvero::FileSink standard_error(stderr, false);
  return kalvero::run_program(argc, argv, files, standard_output, standard_error);
}
