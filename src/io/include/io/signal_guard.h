// The signals that ask a run to end: SIGINT, SIGTERM and SIGHUP (on Windows
// Ctrl-C, Ctrl-Break and closing the console, each taken as SIGINT).
//
// A run that changes files notes such a signal and stops at the next point
// that asks; any other run ends at once, as the signal's default has it.
// Either way a step that must not be cut (a journal that is durable until it
// is removed, a roll-back once begun) holds the signal until the step ends:
//
//   if (!hold_end_signals_unless_caught()) { ...remove the journal...; }
//   const SignalsHeld held;  // release_end_signals() at the end of the scope
//   ...write the file, remove the journal...
//
// Without a SignalCatcher the holds cost nothing and nothing is caught.
#pragma once

#include <cstdint>

namespace kalvero {

enum class EndSignals : std::uint8_t {
  EndAtOnce,  // the process ends at the signal, or once the steps that hold it end
  Noted,      // the signal is only noted: caught_signal() tells it
};

// Catches the end signals while it lives, and puts back what was there
// before when it goes. One at a time.
class SignalCatcher {
 public:
  explicit SignalCatcher(EndSignals how);
  ~SignalCatcher();
  SignalCatcher(const SignalCatcher&) = delete;
  SignalCatcher& operator=(const SignalCatcher&) = delete;
};

// The number of the first end signal caught since the catcher was made; 0
// for none.
int caught_signal();

// Begins a step no signal may cut, unless one has come already: then false,
// nothing is held, and take_refused_hold() says so once.
bool hold_end_signals_unless_caught();
// Begins such a step whatever has come (a roll-back is always finished).
void hold_end_signals();
// Ends a step begun by either; a signal held meanwhile ends the process now
// where it would have ended it at once.
void release_end_signals();
// True once after a hold was refused: the step was not begun.
bool take_refused_hold();

// Ends a step begun by a hold when it goes: made once the hold is had.
class SignalsHeld {
 public:
  SignalsHeld() = default;
  ~SignalsHeld() { release_end_signals(); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// What the handlers do with a signal (and what a test does to send one
// without the system).
void note_end_signal(int number);

namespace signal_detail {
// The system's part: the handlers, and the end of the process by a signal.
void install_handlers();
void remove_handlers();
[[noreturn]] void end_by_signal(int number);
// True while a step holds the signals.
bool held();
}  // namespace signal_detail

}  // namespace kalvero
