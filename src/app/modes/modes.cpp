/*
 * Looks up a mode's command in its row; only Show heeds flags.
 */
#include "app/modes.h"

namespace kalvero {

Command command_of(RunMode mode, std::uint32_t flags) {
  if (mode == RunMode::Show && (flags & OPT_FULL_DUMP)) return Command::Dump;
  return mode_row(mode).command;
}

}  // namespace kalvero
