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
  printer.begin(command_of(mode, line.option_flags));
  ModeRun run{line, files, store, printer, standard_error, settings.json, settings.arguments};
  const RunOutcome outcome = mode_row(mode).run(run);
  printer.end(outcome);
  return outcome;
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
  if (!settings.json) TextPrinter::write_banner(out);

  FleetPlan plan;
  plan.files = names.size();
  plan.jobs = mode_row(mode).effect == ModeEffect::ChangesFile ? 1 : options.jobs.value_or(usable_cores());
  plan.between = settings.json ? "" : "\n";
  plan.progress = names.size() > 1 && standard_error.is_terminal();
  // Whether a file was changed, for the line that says the output was lost.
  std::atomic<bool> changed{false};
  const FileRun run = [&](std::size_t i, OutputSink& report, OutputSink& err) {
    Output file_out(&report);
    const RunOutcome outcome = run_file(line, names[i], files, file_out, err, settings);
    file_out.close();
    after_file(err, outcome, settings.to_output_file);
    if (outcome.changed_file) changed = true;
    return outcome.exit_status;
  };
  const std::vector<int> statuses = run_files(plan, run, out, standard_error);

  const ModeRow& row = mode_row(mode);
  FilesSummary summary;
  summary.compared = row.summary == MessageId::FilesCompared;
  summary.files = names.size();
  // A file a repair leaves clean (0, or 1: repaired) is without problems;
  // one it leaves problems in (4) is with problems. Output that could not be
  // written (3) wins over every other status.
  int status = EXIT_OK;
  bool output_lost = false;
  for (const int s : statuses) {
    status = std::max(status, s);
    output_lost = output_lost || s == EXIT_OUTPUT;
    const bool good = s == EXIT_OK || (row.repaired_is_clean && s == EXIT_REPAIRED);
    const bool bad = s == row.problems_status;
    ++(good ? summary.good : bad ? summary.bad : summary.unreadable);
  }
  if (output_lost) status = EXIT_OUTPUT;
  const RunOutcome outcome{
      status, row.summary, {summary.files, summary.good, summary.bad, summary.unreadable}, std::nullopt};
  if (settings.json) {
    write_summary_document(out, summary, outcome);
  } else if (row.summary_in_text) {
    if (!names.empty()) out.put('\n');
    out.write(message_words(*outcome.message, outcome.args));
  }
  if (out.close()) return status;
  say_output_lost(standard_error, out, mode, changed);
  return EXIT_OUTPUT;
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
  const bool several = line.config_paths.size() > 1 || long_options.files_from;
  if (several && mode != RunMode::Error && mode != RunMode::Help && mode != RunMode::None) {
    return run_fleet(line, long_options, used, out, standard_error, settings);
  }

  const RunOutcome outcome = run_file(line, line.config_path, used, out, standard_error, settings);
  const bool written = out.close();
  after_file(standard_error, outcome, settings.to_output_file);
  write_suggestions(standard_error, line.suggested_names);
  if (written) return outcome.exit_status;
  say_output_lost(standard_error, out, mode, outcome.changed_file);
  return EXIT_OUTPUT;
}

}  // namespace kalvero
