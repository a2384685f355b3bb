// The end signals on Windows: a console control handler for Ctrl-C,
// Ctrl-Break and closing the console, each taken as SIGINT.
#include <windows.h>

#include <csignal>

#include "io/signal_guard.h"

namespace kalvero::signal_detail {

namespace {

BOOL WINAPI on_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      note_end_signal(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // The system ends the process once this returns (or some seconds
      // later): a step that holds the signals is let finish first.
      note_end_signal(SIGINT);
      while (held()) Sleep(10);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void install_handlers() { SetConsoleCtrlHandler(on_control, TRUE); }

void remove_handlers() { SetConsoleCtrlHandler(on_control, FALSE); }

void end_by_signal(int number) { ExitProcess(static_cast<UINT>(128 + number)); }

}  // namespace kalvero::signal_detail
