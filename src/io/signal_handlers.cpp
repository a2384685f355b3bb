// The end signals on a POSIX system: sigaction, and a handler that only
// notes the signal (or ends the process as its default would).
#include <signal.h>
#include <unistd.h>

#include "io/signal_guard.h"

namespace kalvero::signal_detail {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_before[3];

void on_signal(int number) { note_end_signal(number); }

}  // namespace

void install_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (const int s : kSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_before[i]);
}

void remove_handlers() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_before[i], nullptr);
}

void end_by_signal(int number) {
  // The signal's own default ends the process, as it would have without
  // the handler; it is blocked while a handler runs, so it comes as soon as
  // that returns.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  raise(number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  for (;;) pause();
}

}  // namespace kalvero::signal_detail
