// The repair (/r, /y) of a damaged file from what the file itself proves.
#include "app/mode_support.h"
#include "report/repair.h"
#include "store/repair.h"

namespace kalvero {

namespace {

// No change: the file keeps its size.
WritePlan no_change(std::uint64_t size) {
  WritePlan none;
  none.size_before = none.size_after = size;
  return none;
}

// How a repair ends: the one place its result becomes words and a status.
// The exit statuses: 0 no problem, 1 every problem repaired and the file
// checks clean, 4 problems left (also when the plan could not be written,
// or the check of the result finds more), 2 a file that cannot be opened or
// is in use. A dry run ends as the run it stands for would.
RunOutcome repair_outcome(const RepairRun& repair, bool dry_run, const std::string& path, Store& store,
                          RunPrinter& printer) {
  // A repair that could not take its file is status 2, as a file the check
  // cannot read is.
  const WritingWords words{EXIT_COMMAND_LINE, {}, std::nullopt, std::nullopt};
  if (std::optional<RunOutcome> refused = taking_outcome(repair, path, store, words)) return *refused;
  if (repair.result == RepairResult::NoSize) {
    return failed_to_open(path, OpenFailure{OpenFailure::Kind::System, "its size cannot be read"}, EXIT_COMMAND_LINE);
  }
  printer.file_size(repair.size);
  if (repair.result == RepairResult::Clean) {
    printer.repair_plan(no_change(repair.size), FileHeader{}, false);
    return {EXIT_OK, MessageId::RepairClean, {}, std::nullopt};
  }
  report_repair(printer, repair);
  // A plan that cannot be written changes nothing: the run and its dry run
  // show no change, as the file gets none.
  printer.repair_plan(repair.fate == PlanFate::NotWritten ? no_change(repair.size) : repair.repair.plan, repair.header,
                      dry_run);
  RunOutcome outcome;
  outcome.args = {repair.repaired, repair.left};
  outcome.changed_file = repair.changed_file;
  if (repair.result == RepairResult::StillProblems) {
    outcome.exit_status = EXIT_PROBLEMS_LEFT;
    outcome.message = MessageId::RepairStillProblems;
  } else if (repair.result == RepairResult::ProblemsLeft) {
    outcome.exit_status = EXIT_PROBLEMS_LEFT;
    outcome.message = MessageId::RepairProblemsLeft;
  } else {
    outcome.exit_status = EXIT_REPAIRED;
    outcome.message = MessageId::Repaired;
  }
  if (!repair.journal_not_created.empty()) {
    outcome.cause = MessageLine{MessageId::JournalNotCreated, {journal_path(path), repair.journal_not_created}};
  }
  return outcome;
}

}  // namespace

RunOutcome run_repair(ModeRun& run) {
  const CommandLine& line = run.line;
  Store& store = run.store;
  const std::string& path = line.config_path;
  const Writing writing = writing_of(line);
  run.printer.file(path);
  Recovery recovery = Recovery::None;
  const RepairRun repair = repair_file(store, line.option_flags & OPT_YES, &recovery, writing);
  report_recovery(run.standard_error, path, recovery, store.rolled_back());
  RunOutcome outcome = repair_outcome(repair, writing == Writing::DryRun, path, store, run.printer);
  outcome.dry_run = writing == Writing::DryRun;
  return outcome;
}

}  // namespace kalvero
