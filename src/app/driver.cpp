#include "app/driver.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "app/command_line.h"
#include "app/fleet.h"
#include "app/gathered_names.h"
#include "app/line_files.h"
#include "app/long_options.h"
#include "app/mode_support.h"
#include "app/modes.h"
#include "app/parser.h"
#include "app/standard_input_files.h"
#include "app/suggest.h"
#include "io/signal_guard.h"
#include "report/json_printer.h"
#include "report/messages.h"
#include "report/text_printer.h"
#include "store/store.h"

namespace kalvero {

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string default_config_path(FileSystem& files) {
  const std::optional<std::string> dir = files.current_directory();
  if (!dir || dir->empty()) return "dorvel.cfg";
  std::string path = *dir;
  if (path.back() != kSeparator) path += kSeparator;
  return path + "dorvel.cfg";
}

// Says once on standard error that the report's output lost bytes, with the
// system's reason. A reader that went away (a closed pipe, as with | head)
// is not told, as other tools do not tell it; that a writing mode changed a
// file is told whatever the failure (its row's line), for the report that
// said so is lost and a script that sees status 3 must not change it again.
void say_output_lost(OutputSink& standard_error, const Output& out, RunMode mode, bool changed_file) {
  const SinkFailure why = out.failure();
  const std::optional<MessageId> lost = mode_row(mode).lost_after_change;
  if (changed_file && lost) {
    write_message(standard_error, *lost, {why.reason});
  } else if (!why.reader_gone) {
    write_message(standard_error, MessageId::OutputLost, {why.reason});
  }
}

// --version: its line, or with /j its document, and nothing else.
int print_version(OutputSink& standard_output, OutputSink& standard_error, bool json) {
  Output out(&standard_output);
  if (json) {
    const std::unique_ptr<RunPrinter> document = make_json_printer(out);
    document->begin(Command::Version);
    document->end(RunOutcome{});
  } else {
    out.write(VERSION_LINE);
  }
  if (out.close()) return EXIT_OK;
  say_output_lost(standard_error, out, RunMode::Help, false);
  return EXIT_OUTPUT;
}

// How each file's run goes within the program's run.
struct FileSettings {
  bool json = false;
  bool banner = true;          // the report begins with the banner
  bool to_output_file = false;  // the report goes to an /o file
  bool arguments = false;       // the line holds arguments
  bool several = false;         // the file is one of a run over several files
  bool signals_noted = false;   // a signal to end is noted, and the run stops at the next file
};

// One configuration file's run, from its probe to its last words, into
// `out`; standard error gets what the run finds on the way. `whole` is the
// line, of which the run takes `path` as its configuration file.
RunOutcome run_file(const CommandLine& whole, const std::string& path, FileSystem& files, Output& out,
                    OutputSink& standard_error, const FileSettings& settings) {
  CommandLine line = whole;
  if (line.config_path != path) {
    line.config_path = path;
    if (!line.probes.empty()) line.probes.front() = path;
  }
  refuse_unusable_name(line, path);
  if (!line.error && mode_row(run_mode(line)).effect == ModeEffect::ChangesFile && path == kStandardInputName) {
    line.error = MessageId::StandardInputNotChangeable;
    line.error_text = path;
  }
  if (!line.error) probe_files(line, files);
  // The store works on the file the command line names.
  Store store(files, line.config_path);
  const RunMode mode = run_mode(line);

  TextPrinter text(out, settings.banner);
  const std::unique_ptr<RunPrinter> json = settings.json ? make_json_printer(out) : nullptr;
  RunPrinter& printer = json ? *json : static_cast<RunPrinter&>(text);
  // Over several files, a run that changes its file, and names it nowhere
  // else, begins its lines with the file's name.
  Command command = command_of(mode, line.option_flags);
  const bool named_change = settings.several && !settings.json && mode_row(mode).effect == ModeEffect::ChangesFile &&
                            (line.option_flags & OPT_DRY_RUN) == 0 && command.heading == Heading::Viewing;
  if (named_change) command.heading = Heading::Changing;
  printer.begin(command);
  if (named_change) printer.file(line.config_path);
  ModeRun run{line, files, store, printer, standard_error, settings.json, settings.arguments};
  const RunOutcome outcome = mode_row(mode).run(run);
  printer.end(outcome);
  return outcome;
}

// A file's run, from its probe to its last words, into `out`. A run that
// notes a signal to end keeps the file's lines until its change stands or
// is refused; a change the signal stopped (*stopped) has no lines at all.
RunOutcome run_file_kept(const CommandLine& whole, const std::string& path, FileSystem& files, Output& out,
                         OutputSink& standard_error, const FileSettings& settings, bool* stopped) {
  *stopped = false;
  if (!settings.signals_noted) return run_file(whole, path, files, out, standard_error, settings);
  StringSink kept;
  Output file_out(&kept);
  const RunOutcome outcome = run_file(whole, path, files, file_out, standard_error, settings);
  file_out.close();
  *stopped = take_refused_hold();
  if (!*stopped) {
    out.write(kept.text);
  } else if (settings.banner && !settings.json) {
    // The banner is the run's, not the file's.
    TextPrinter::write_banner(out);
  }
  return outcome;
}

// How a run a signal cut short ends, once every line it keeps is out: the
// count of the files it changed on standard error, and 128 and the
// signal's number, unless the output was lost (3).
int end_interrupted(OutputSink& standard_error, std::uint64_t changed, int status) {
  write_message(standard_error, MessageId::Interrupted, {changed});
  return status == EXIT_OUTPUT ? EXIT_OUTPUT : 128 + caught_signal();
}

// What standard error gets once a file's report is out: the terminal sees
// the line that tells of a failure even when the report goes to an /o file,
// and why a file cannot be used whatever the report.
void after_file(OutputSink& standard_error, const RunOutcome& outcome, bool to_output_file) {
  Output err(&standard_error);
  if (to_output_file && outcome.message && message_text(*outcome.message).failure) {
    err.write(message_words(*outcome.message, outcome.args));
  }
  if (outcome.unusable) err.write(reason_words(*outcome.unusable));
  if (outcome.cause) err.write(message_words(outcome.cause->id, outcome.cause->args));
  err.flush();
}

SummaryKind summary_kind(MessageId summary) {
  switch (summary) {
    case MessageId::FilesCompared:
      return SummaryKind::Compared;
    case MessageId::FilesRead:
      return SummaryKind::Read;
    case MessageId::FilesChanged:
      return SummaryKind::Changed;
    default:
      return SummaryKind::Checked;
  }
}

// A run over several files: the banner once, each file's report in turn
// with a blank line between two, and the count of how they ended. The
// status is the highest of any file's (output that could not be written,
// 3, is the highest).
int run_fleet(CommandLine& line, const LongOptions& options, FileSystem& files, Output& out,
              OutputSink& standard_error, FileSettings settings) {
  const RunMode mode = run_mode(line);
  const std::vector<std::string> names = std::move(line.config_paths);
  line.config_paths.clear();
  line.other_arguments.clear();
  settings.banner = false;
  settings.several = true;
  if (!settings.json) TextPrinter::write_banner(out);

  FleetPlan plan;
  plan.files = names.size();
  plan.jobs = mode_row(mode).effect == ModeEffect::ChangesFile ? 1 : options.jobs.value_or(usable_cores());
  plan.between = settings.json ? "" : "\n";
  plan.progress = names.size() > 1 && standard_error.is_terminal();
  // Each file's lines are out as soon as its change stands or is refused.
  plan.flush_each = settings.signals_noted;
  // How many files were changed, for the line that says the output was lost
  // and that of an interrupt; which files could not be opened or read,
  // whatever their status; which a signal to end left alone (not run, or
  // stopped before its change).
  std::atomic<std::uint64_t> changed{0};
  std::vector<char> unusable(names.size(), 0);
  std::vector<char> left(names.size(), 0);
  const FileRun run = [&](std::size_t i, OutputSink& report, OutputSink& err) {
    if (settings.signals_noted && caught_signal() != 0) {
      left[i] = 1;
      return EXIT_OK;
    }
    Output file_out(&report);
    bool stopped = false;
    const RunOutcome outcome = run_file_kept(line, names[i], files, file_out, err, settings, &stopped);
    file_out.close();
    if (stopped) {
      left[i] = 1;
      return EXIT_OK;
    }
    after_file(err, outcome, settings.to_output_file);
    if (outcome.changed_file) ++changed;
    unusable[i] = outcome.unusable ? 1 : 0;
    return outcome.exit_status;
  };
  const std::vector<int> statuses = run_files(plan, run, out, standard_error);

  const ModeRow& row = mode_row(mode);
  FilesSummary summary;
  summary.kind = summary_kind(row.summary);
  summary.files = names.size() - static_cast<std::size_t>(std::count(left.begin(), left.end(), 1));
  summary.interrupted = settings.signals_noted && caught_signal() != 0;
  // A file a repair leaves clean (0, or 1: repaired) is without problems;
  // one it leaves problems in (4) is with problems. Output that could not be
  // written (3) wins over every other status.
  int status = EXIT_OK;
  bool output_lost = false;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    if (left[i] != 0) continue;
    const int s = statuses[i];
    status = std::max(status, s);
    output_lost = output_lost || s == EXIT_OUTPUT;
    const bool good = s == EXIT_OK || (row.repaired_is_clean && s == EXIT_REPAIRED);
    const bool bad = s == row.problems_status;
    ++(unusable[i] != 0 ? summary.unreadable : good ? summary.good : bad ? summary.bad : summary.unreadable);
  }
  if (output_lost) status = EXIT_OUTPUT;
  RunOutcome outcome{status, row.summary, {summary.files, summary.good, summary.bad, summary.unreadable}, std::nullopt};
  if (summary.kind == SummaryKind::Read) {
    // A listing or a dump reads every file it can open: a record that is
    // not found is no problem of the file.
    summary.good += summary.bad;
    summary.bad = 0;
    outcome.args = {summary.files, summary.good, summary.unreadable};
  }
  if (summary.interrupted) {
    outcome.message = MessageId::Interrupted;
    outcome.args = {changed.load()};
    outcome.exit_status = output_lost ? EXIT_OUTPUT : 128 + caught_signal();
  }
  if (settings.json) {
    write_summary_document(out, summary, outcome);
  } else if (row.summary_in_text && !summary.interrupted) {
    if (!names.empty()) out.put('\n');
    out.write(message_words(*outcome.message, outcome.args));
  }
  if (!out.close()) {
    say_output_lost(standard_error, out, mode, changed != 0);
    status = EXIT_OUTPUT;
  }
  return summary.interrupted ? end_interrupted(standard_error, changed, status) : status;
}

}  // namespace

int run_program(int argc, const char* const* argv, FileSystem& files, OutputSink& standard_output,
                OutputSink& standard_error) {
  const LongOptions long_options = read_long_options(argc, argv);
  if (long_options.version) return print_version(standard_output, standard_error, long_options.json);

  CommandLine line = parse_command_line(long_options.argc(), long_options.argv.data(), default_config_path(files));
  // A line of --jobs=N or --null alone names no mode, as one of "--" alone
  // does: its file is probed before the usage text.
  const bool only_run_options = (long_options.jobs || long_options.null_separated) && !long_options.files_from &&
                                !long_options.json && long_options.argc() <= 1;
  if (only_run_options) line.probes = {line.config_path};
  // Every name, and standard input, before the /o file is made.
  std::unique_ptr<StandardInputFiles> input;
  if (!line.error) gather_names(line, long_options, files, input);
  FileSystem& used = input ? static_cast<FileSystem&>(*input) : files;
  // The /o file first, then the files the line names, as the line has them.
  std::unique_ptr<OutputSink> output_file;
  if (line.output_path) {
    OutputFile made = create_output_file(line, used);
    if (made.failure) {
      write_message(standard_error, *made.failure, {*line.output_path});
      if (!made.reason.empty()) write_message(standard_error, MessageId::Reason, {*line.output_path, made.reason});
      return EXIT_OUTPUT;
    }
    output_file = std::move(made.sink);
  }
  const RunMode mode = run_mode(line);
  FileSettings settings;
  settings.json = long_options.json;
  settings.to_output_file = output_file != nullptr;
  settings.arguments = argc > 1;
  Output out(output_file ? output_file.get() : &standard_output);
  // A run that changes files stops at a signal to end once the file in hand
  // is done with; any other ends at once, as it would without this.
  settings.signals_noted = mode_row(mode).effect == ModeEffect::ChangesFile && (line.option_flags & OPT_DRY_RUN) == 0;
  const SignalCatcher catcher(settings.signals_noted ? EndSignals::Noted : EndSignals::EndAtOnce);
  const bool several = line.config_paths.size() > 1 || long_options.files_from;
  if (several && mode != RunMode::Error && mode != RunMode::Help && mode != RunMode::None) {
    return run_fleet(line, long_options, used, out, standard_error, settings);
  }

  bool stopped = false;
  const RunOutcome outcome = run_file_kept(line, line.config_path, used, out, standard_error, settings, &stopped);
  const bool written = out.close();
  if (!stopped) after_file(standard_error, outcome, settings.to_output_file);
  write_suggestions(standard_error, line.suggested_names);
  int status = stopped ? EXIT_OK : outcome.exit_status;
  if (!written) {
    say_output_lost(standard_error, out, mode, outcome.changed_file);
    status = EXIT_OUTPUT;
  }
  if (settings.signals_noted && caught_signal() != 0) {
    return end_interrupted(standard_error, !stopped && outcome.changed_file ? 1 : 0, status);
  }
  return status;
}

}  // namespace kalvero
