// The repair (/r, /y) of a damaged file from what the file itself proves.
#include <algorithm>

#include "app/mode_support.h"
#include "report/check.h"
#include "report/repair.h"
#include "store/repair.h"

namespace kalvero {

namespace {

// Whether the check of the repaired file finds only what the repair left.
bool only_left(const std::vector<Problem>& after, const std::vector<Problem>& left) {
  for (const Problem& p : after) {
    const bool was_left = std::any_of(left.begin(), left.end(), [&p](const Problem& l) {
      return l.offset == p.offset && l.code == p.code && l.subject.kind == p.subject.kind &&
             l.subject.table == p.subject.table && l.subject.slot == p.subject.slot;
    });
    if (!was_left) return false;
  }
  return true;
}

}  // namespace

// The exit statuses of a repair: 0 no problem, 1 every problem repaired and
// the file checks clean, 4 problems left (also when the plan could not be
// written, or the check of the result finds more), 2 a file that cannot be
// opened or is in use. With /n: the status the real run would end with.
RunOutcome run_repair(ModeRun& run) {
  const CommandLine& line = run.line;
  FileSystem& files = run.files;
  Store& store = run.store;
  RunPrinter& printer = run.printer;
  const std::string& path = line.config_path;
  const bool yes = line.option_flags & OPT_YES;
  const bool dry_run = line.option_flags & OPT_DRY_RUN;
  printer.file(path);
  Guarded guarded = open_guarded(files, path, dry_run ? OpenMode::ReadOnly : OpenMode::ReadWrite);
  if (guarded.recovery == Recovery::Busy) return in_use(path, EXIT_COMMAND_LINE);
  if (guarded.recovery == Recovery::InTheWay) {
    return {EXIT_COMMAND_LINE, MessageId::JournalInTheWay, {journal_path(path)}, std::nullopt};
  }
  report_recovery(run.standard_error, path, guarded.recovery, guarded.rolled_back);
  std::unique_ptr<File> file = std::move(guarded.file);
  std::optional<std::uint64_t> end;
  if (file != nullptr && file->seek_end()) end = file->tell();
  if (!end) {
    return failed_to_open(path,
                          file != nullptr ? OpenFailure{OpenFailure::Kind::System, "its size cannot be read"}
                                          : failure_to_open(files, path, guarded.reason),
                          EXIT_COMMAND_LINE);
  }
  const std::uint64_t size = *end;
  printer.file_size(size);
  const std::vector<Problem> problems = find_problems(*file, size);
  RunOutcome outcome;
  outcome.dry_run = dry_run;
  if (problems.empty()) {
    file->close();
    // No change: the file keeps its size.
    WritePlan none;
    none.size_before = none.size_after = size;
    printer.repair_plan(none, FileHeader{}, false);
    outcome.exit_status = EXIT_OK;
    outcome.message = MessageId::RepairClean;
    return outcome;
  }
  const Repair repair = plan_repair(*file, size, yes);
  // The header as the file held it, which names the tables the plan changes.
  const FileHeader header_before = read_file_header(file.get()).header;
  PlanFate fate = dry_run ? PlanFate::Shown : PlanFate::Written;
  std::string not_created;
  if (!dry_run && !repair.plan.changes.empty() &&
      apply_plan(store, *file, repair.plan, &not_created) != Applied::Written) {
    fate = PlanFate::NotWritten;
  }
  const RepairCounts counts = report_repair(printer, problems, repair, yes, fate);
  outcome.changed_file = fate == PlanFate::Written && !repair.plan.changes.empty();
  // The file as written, checked as /c checks it: it holds no problem but
  // those the repair left.
  bool as_planned = true;
  if (outcome.changed_file) {
    std::vector<Problem> left;
    for (const Problem& p : problems) {
      const bool of_slot = p.subject.kind == StructureKind::Record;
      const RepairItem* item = repair_item_for(repair, p.offset, problem_text(p.code).code,
                                               of_slot ? p.subject.table : -1, of_slot ? p.subject.slot : -1);
      if (item == nullptr || !item->planned) left.push_back(p);
    }
    std::optional<std::uint64_t> now;
    if (file->seek_end()) now = file->tell();
    as_planned = now && only_left(find_problems(*file, *now), left);
  }
  printer.repair_plan(repair.plan, header_before, dry_run);
  file->close();
  outcome.args = {counts.repaired, counts.left};
  if (!as_planned) {
    outcome.exit_status = EXIT_PROBLEMS_LEFT;
    outcome.message = MessageId::RepairStillProblems;
  } else if (counts.left != 0) {
    outcome.exit_status = EXIT_PROBLEMS_LEFT;
    outcome.message = MessageId::RepairProblemsLeft;
  } else {
    outcome.exit_status = EXIT_REPAIRED;
    outcome.message = MessageId::Repaired;
  }
  if (!not_created.empty()) {
    outcome.cause = MessageLine{MessageId::JournalNotCreated, {journal_path(path), not_created}};
  }
  return outcome;
}

}  // namespace kalvero
