// The words a run ends with, and those it writes to standard error, each held
// once in one table; and the outcome a run ends with, as a value the printers
// render: the text printer as the report's last words, the JSON printer as
// the document's result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/open_failure.h"
#include "store/operation.h"

namespace kalvero {

enum class MessageId : std::uint8_t {
#define KALVERO_MESSAGE(id, outcome, text, failure) id,
#include "report/message_list.h"
#undef KALVERO_MESSAGE
};
inline constexpr std::size_t kMessageIdCount = 0
#define KALVERO_MESSAGE(id, outcome, text, failure) +1
#include "report/message_list.h"
#undef KALVERO_MESSAGE
    ;

// The words of a message. `text` takes its arguments in order: %s a text,
// %u and %lu a number, %04x a number in four hexadecimal digits.
struct MessageText {
  MessageId id;  // its place in the table
  // The result's outcome in the document of a run that ends with the message;
  // nullptr for a line that only standard error ever gets.
  const char* outcome;
  const char* text;
  // The line tells of a failure of the run: with the report in an /o file,
  // the terminal gets it too.
  bool failure;
};
const MessageText& message_text(MessageId id);
// What the RolledBack line calls a change an earlier run left unfinished, by
// the operation its journal records: "deletion", "restore", "repair", or
// "change" for an operation of no mode of this version.
const char* interrupted_change(Operation operation);

// One argument of a message: a text (a path, an argument of the command
// line, a name) or a number.
using MessageArg = std::variant<std::string, std::uint64_t>;

// How a message shows its text arguments (paths, arguments of the command
// line, names): as the text report and standard error show them, through
// shown_name (format/text_bytes.h), so that none can act on a terminal; or
// as given, for the document, which escapes them its own way.
enum class ArgsShown : std::uint8_t { Safely, AsGiven };

// The message with its arguments, its line break included.
std::string message_words(MessageId id, std::span<const MessageArg> args, ArgsShown shown = ArgsShown::Safely);

// A file that cannot be used, and why: standard error says it whatever the
// report's form and wherever it goes.
struct Unusable {
  std::string path;
  OpenFailure why;
};
// "KALVERO: <path>: <reason>" and its line break.
std::string reason_words(const Unusable& unusable);

// A message with its arguments.
struct MessageLine {
  MessageId id;
  std::vector<MessageArg> args;
};

// How a run ends: its exit status and its last message with the message's
// arguments, or no message when the report says all there is; and for
// standard error, why a file cannot be used, and what else failed and why
// (`cause`: the journal of a deletion, an undeletion or a repair that could
// not be created); and whether the run was a dry run, which ends as the real
// run would have.
struct RunOutcome {
  int exit_status = 0;
  std::optional<MessageId> message;
  std::vector<MessageArg> args;
  std::optional<Unusable> unusable;
  std::optional<MessageLine> cause = std::nullopt;
  // A run that showed what it would change and changed nothing (/n).
  bool dry_run = false;
  // The run changed the file: a report lost on the way must say so.
  bool changed_file = false;
};

}  // namespace kalvero
