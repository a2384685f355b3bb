#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/driver.h"
#include "io/console.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KALVERO_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KALVERO_SANITIZED 1
#endif
#if !defined(_WIN32) && !defined(KALVERO_SANITIZED)
#include <unistd.h>
#define KALVERO_QUICK_EXIT 1
#endif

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
  const int status = kalvero::run_program(static_cast<int>(args.size()), arg_pointers.data(), files,
                                          standard_output, standard_error);
#if KALVERO_QUICK_EXIT
  // Everything is written and closed: the process ends here, without the
  // C and C++ run-times' teardown (freeing what the system frees anyway,
  // and faulting in the code that does it), which costs a short run such as
  // a listing a tenth of its time. The sanitizers' leak check runs at that
  // teardown, so their builds end the usual way.
  std::fflush(nullptr);
  _exit(status);
#else
  return status;
#endif
}
