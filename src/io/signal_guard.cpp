/*
 * Records the first end signal, which ends the process at once, waits for the last hold's release,
 * or is only noted. Handlers and callers share these atomics. A catcher sets them before
 * installing handlers, so no signal meets stale state.
 */
#include "io/signal_guard.h"

#include <atomic>

namespace kalvero {

namespace {

// Lock-free, so that a handler may touch them.
std::atomic<int> g_caught{0};
std::atomic<int> g_holds{0};
std::atomic<bool> g_refused{false};
std::atomic<bool> g_noted{false};     // EndSignals::Noted
std::atomic<bool> g_catching{false};  // a catcher lives

}  // namespace

SignalCatcher::SignalCatcher(EndSignals how) {
  g_caught = 0;
  g_holds = 0;
  g_refused = false;
  g_noted = how == EndSignals::Noted;
  g_catching = true;
  signal_detail::install_handlers();
}

SignalCatcher::~SignalCatcher() {
  signal_detail::remove_handlers();
  g_catching = false;
  g_noted = false;
}

int caught_signal() { return g_caught.load(); }

void note_end_signal(int number) {
  int none = 0;
  g_caught.compare_exchange_strong(none, number);
  if (!g_noted.load() && g_holds.load() == 0) signal_detail::end_by_signal(g_caught.load());
}

bool hold_end_signals_unless_caught() {
  // Counted before the check, so a signal landing between the two sees the hold and does not end
  // the process.
  g_holds.fetch_add(1);
  if (g_caught.load() == 0) return true;
  g_holds.fetch_sub(1);
  g_refused = true;
  return false;
}

void hold_end_signals() { g_holds.fetch_add(1); }

void release_end_signals() {
  // fetch_sub returns the count before it: with two holds, the first release sees 2 and returns.
  if (g_holds.fetch_sub(1) != 1) return;
  const int caught = g_caught.load();
  if (caught != 0 && g_catching.load() && !g_noted.load()) signal_detail::end_by_signal(caught);
}

bool take_refused_hold() { return g_refused.exchange(false); }

bool signal_detail::held() { return g_holds.load() > 0; }

}  // namespace kalvero
