/*
 * Builds the program's message texts from a table indexed by MessageId and a small formatter of
 * its own. message_words looks up the text of an id and fills its % directives from typed
 * arguments, taken in order. reason_words uses it twice for a file that cannot be used: first for
 * the reason itself, then for the line that joins path and reason. The table is checked at compile
 * time, because the lookup relies on position alone.
 */
#include "report/messages.h"

#include <array>

#include "format/text_bytes.h"

namespace kalvero {

namespace {

// Adjacent literals join into one string, so a line ends only where a \n is written.
constexpr const char* kUsage =
    "KALVERO [/s [/g <group name> /t <data type>]  |  /l  |  /c  |\n"
    "         /f <other filename> [/g <group name> /t <data type>]  |\n"
    "         /r [/y] [/n]  |\n"
    "         /u [/n]  /g <group name> /t <data type>   |\n"
    "         /d [/n]  /g <group name> /t <data type>   |  /?]\n"
    "        [/j] [/o <output filename>][<configuration filename> ...]\n"
    "\n"
    "SUGGESTION: Use the /l option to get group and type names of existing\n"
    "records to use with the /s or /d option.\n"
    "\n"
    "Command-line options:\n"
    "   /?               Show this help screen.\n"
    "   /c               Check the config file for damage: CRCs, record\n"
    "                    headers, directory slots and the record chain.\n"
    "   /g <group name>  Specify record with <group name>. Required with /d and /u,\n"
    "                    optional with /s and /f.  If > 1 word, enclose in quotes.\n"
    "   /d               Delete record specified with /g <group name>\n"
    "                    /t <data type>.\n"
    "   /u               Restore the newest deleted copy of the record specified\n"
    "                    with /g <group name> /t <data type>.\n"
    "   /r               Repair what /c finds and the file itself proves; with /y\n"
    "                    also set aside records that cannot be read.\n"
    "   /f <filename>    Compare with another configuration file, record by\n"
    "                    record and field by field.\n"
    "   /j               Write the results as one JSON document instead of text.\n"
    "   /l               List names of all records present in the config\n"
    "                    file.  Use this option to get group and type names of\n"
    "                    existing records to use with /s or /d option.\n"
    "   /n               With /d, /u or /r: show the changes the run would make,\n"
    "                    and make none.\n"
    "   /y               With /r: also set aside records that cannot be read.\n"
    "   /o <filename>    Output results info to file <filename>.  Default is\n"
    "                    output to screen.  /ov <filename> is the same.\n"
    "   /s               Show record specified with /g <group name> /t <data type>.\n"
    "                    If not specified, output full dump of all records present\n"
    "                    in file.\n"
    "   /t <data type>   Specify record with <data type>. Required with /d and /u,\n"
    "                    optional with /s and /f.  If > 1 word, enclose in quotes.\n"
    "   <filename>       Name of Dorvel configuration file to process.\n"
    "                    Default is file named \"dorvel.cfg\" in the\n"
    "                    current working directory.\n"
    "                    Several names: each file in turn. - reads standard input.\n"
    "   --               Every later argument is a file name.\n"
    "   --files-from=F   Read file names from F, one a line (- standard input).\n"
    "   --jobs=N         Handle up to N files at once (default: one per core).\n"
    "   --null           With --files-from: each name ends with a NUL byte.\n"
    "   --help           Show this help screen, as /? does.\n"
    "   --version        Show the program's name and version, and nothing else.\n";

using M = MessageId;

// The list header is expanded here with one row per KALVERO_MESSAGE entry. Too many rows fail to
// compile; missing ones leave zeroed rows at the end, whose id no longer matches their place, so
// in_order() turns them down.
constexpr std::array<MessageText, kMessageIdCount> kMessageTexts = {{
#define KALVERO_MESSAGE(id, outcome, text, failure) {M::id, outcome, text, failure},
#include "report/message_list.h"
#undef KALVERO_MESSAGE
}};

// Compares each row's id with its index, which is what message_text() depends on when it uses the
// id as a subscript.
constexpr bool in_order() {
  for (std::size_t i = 0; i < kMessageTexts.size(); ++i) {
    if (static_cast<std::size_t>(kMessageTexts[i].id) != i) return false;
  }
  return true;
}
static_assert(in_order(), "every message stands at the place of its id");

// Appends value in the given base, padded on the left with zeros to at least digits characters; a
// longer number is never cut. Value 31 in base 16 with digits 4 is stored as f, 1, gets two zeros
// and comes out as 001f.
void append_number(std::string& out, std::uint64_t value, unsigned base, std::size_t digits) {
  // The longest case here, a 64-bit value in decimal, takes 20 digits.
  char buffer[24];
  std::size_t n = 0;
  // Digits are collected lowest first and written out in reverse below. Testing after the first
  // pass gives zero its one digit.
  do {
    buffer[n++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0);
  // Lowers digits until it meets n, adding one zero a step; with digits 0 nothing is added.
  for (; n < digits; --digits) out.push_back('0');
  while (n > 0) out.push_back(buffer[--n]);
}

}  // namespace

// Subscripts without a bounds check, so id must be a real message id and not a count or a cast
// from outside the range.
const MessageText& message_text(MessageId id) { return kMessageTexts[static_cast<std::size_t>(id)]; }

// Strings fill %s, numbers fill %u and %x. An argument whose kind does not suit its directive is
// used up and shows nothing, so later arguments keep their places. Arguments beyond the last
// directive are ignored.
std::string message_words(MessageId id, std::span<const MessageArg> args, ArgsShown shown) {
  const char* text = message_text(id).text;
  std::string out;
  std::size_t next = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    // A directive: an optional 0 and width, an optional l, the conversion.
    ++p;
    // The leading 0 of a width such as 08 adds nothing to the sum, so 08 and 8 both mean eight
    // digits, padded with zeros.
    std::size_t digits = 0;
    while (*p >= '0' && *p <= '9') digits = digits * 10 + static_cast<std::size_t>(*p++ - '0');
    // The l carries no meaning here, since numbers arrive as 64-bit values; it is skipped so that
    // %lu and %u read alike.
    if (*p == 'l') ++p;
    // A text that ends inside a directive must stop here, or the loop's own step would carry p
    // past the terminating NUL.
    if (*p == '\0') break;
    if (*p == '%') {
      out.push_back('%');
      continue;
    }
    if (next == args.size()) continue;  // an argument not given shows as nothing
    const MessageArg& arg = args[next++];
    if (const std::string* s = std::get_if<std::string>(&arg)) {
      // Under ArgsShown::Safely a string goes through shown_name() first; otherwise its bytes are
      // added as they are. Numbers are the same either way.
      if (*p == 's') out += shown == ArgsShown::Safely ? shown_name(*s) : *s;
    } else if (*p == 'u' || *p == 'x') {
      append_number(out, std::get<std::uint64_t>(arg), *p == 'x' ? 16 : 10, digits);
    }
  }
  return out;
}

// Starts from the reason already recorded and replaces it only when the file is not a
// configuration file: by its size if short_size is set, otherwise by the signature and version
// that were read.
std::string reason_words(const Unusable& u) {
  std::string reason = u.why.reason;
  if (u.why.kind == OpenFailure::Kind::NotConfiguration && u.why.short_size) {
    // Too short to hold a signature: none is made up from zeros.
    const MessageArg size[] = {*u.why.short_size};
    // The size is passed for both messages; a text with no directive for it simply leaves it out.
    reason = message_words(*u.why.short_size == 0 ? MessageId::EmptyFileReason : MessageId::ShortFileReason, size);
  } else if (u.why.kind == OpenFailure::Kind::NotConfiguration) {
    const MessageArg numbers[] = {std::uint64_t{u.why.signature}, std::uint64_t{u.why.version}};
    reason = message_words(MessageId::NotConfigurationReason, numbers);
  }
  // Path and reason go in as arguments, not as part of the text, so a % inside a file name is
  // copied and not read as a directive.
  const MessageArg words[] = {u.path, reason};
  return message_words(MessageId::Reason, words);
}

// Gives the noun for the operation that was cut off; Other and None fall through to the general
// word at the end.
const char* interrupted_change(Operation operation) {
  switch (operation) {
    case Operation::Delete: return "deletion";
    case Operation::Undelete: return "restore";
    case Operation::Repair: return "repair";
    case Operation::Other:
    case Operation::None: break;
  }
  return "change";
}

}  // namespace kalvero
