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
    case CTRL_CLOSE_EVENT:
      note_end_signal(SIGINT);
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
