/*
 * Holds one constant row of properties for each mode, including the function that runs it, and
 * looks rows up by using the RunMode value as an index. Two compile-time checks keep that indexing
 * valid, so the lookup itself tests nothing. One command per mode is enough except for View, whose
 * command depends on the option flags.
 */
#include "app/mode_support.h"

namespace kalvero {

namespace {

using M = MessageId;
using E = ModeEffect;

// One row a mode, in the order of RunMode.
constexpr ModeRow kModes[] = {
    // mode, letter, command, effect, dry run, summary, in text, problems, repaired clean, lost, run
    {RunMode::None, 0, Command::Help, E::Reads, false, M::FilesChecked, false, EXIT_FAILED, false, std::nullopt,
     run_usage},
    {RunMode::Help, '?', Command::Help, E::Reads, false, M::FilesChecked, false, EXIT_FAILED, false, std::nullopt,
     run_usage},
    {RunMode::View, 0, Command::Show, E::Reads, false, M::FilesChecked, false, EXIT_FAILED, false, std::nullopt,
     run_view},
    {RunMode::Delete, 'd', Command::Delete, E::ChangesFile, true, M::FilesChecked, false, EXIT_FAILED, false,
     M::OutputLostAfterDeletion, run_delete},
    {RunMode::Check, 'c', Command::Check, E::Reads, false, M::FilesChecked, true, EXIT_FAILED, false, std::nullopt,
     run_check},
    {RunMode::Compare, 'f', Command::Compare, E::Reads, false, M::FilesCompared, true, EXIT_FAILED, false,
     std::nullopt, run_compare},
    {RunMode::Error, 0, Command::Error, E::Reads, false, M::FilesChecked, false, EXIT_FAILED, false, std::nullopt,
     run_line_error},
    {RunMode::Undelete, 'u', Command::Undelete, E::ChangesFile, true, M::FilesChecked, false, EXIT_FAILED, false,
     M::OutputLostAfterRestore, run_undelete},
    {RunMode::Repair, 'r', Command::Repair, E::ChangesFile, true, M::FilesChecked, true, EXIT_PROBLEMS_LEFT, true,
     M::OutputLostAfterRepair, run_repair},
};

// Row i must hold the mode whose value is i; swapping two rows would otherwise make mode_row
// return another mode's properties and runner.
constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    if (static_cast<std::size_t>(kModes[i].mode) != i) return false;
  }
  return true;
}
static_assert(rows_in_order(), "the mode rows stand in the order of RunMode");
// The count is taken from Repair, so Repair has to stay the last enumerator.
static_assert(std::size(kModes) == static_cast<std::size_t>(RunMode::Repair) + 1, "a row for every mode");

}  // namespace

std::span<const ModeRow> mode_table() { return kModes; }

const ModeRow& mode_row(RunMode mode) { return kModes[static_cast<std::size_t>(mode)]; }

// List is tested before the full dump, so flags holding both give List, and neither gives Show.
Command command_of(RunMode mode, std::uint16_t flags) {
  if (mode != RunMode::View) return mode_row(mode).command;
  if (flags & OPT_LIST) return Command::List;
  return (flags & OPT_FULL_DUMP) ? Command::Dump : Command::Show;
}

}  // namespace kalvero
