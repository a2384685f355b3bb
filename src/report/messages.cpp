/*
 * Holds the program's messages in one table and turns them into words. An id leads through
 * message_text() to its entry, with its outcome word and text, and message_words() fills the
 * text's directives from a list of arguments. The directives look like those of printf but are
 * read here, so a missing or unfitting argument leaves a gap instead of reading stray memory. The
 * table has to stand in the order of the ids, which is checked at compile time. Reasons for an
 * unusable file are built in two steps, the inner words first and then the line around them.
 */
#include "report/messages.h"

#include <array>

#include "format/text_bytes.h"

namespace kalvero {

namespace {

// Both usage messages share this text. It holds no percent sign, so it reads the same whether it
// passes through message_words() or is taken straight from the table, as the JSON printer does.
constexpr const char* kUsage =
    "KALVERO [/s [/g <group name> /t <data type>]  |  /l  |  /c  |\n"
    "         /f <other filename> [/g <group name> /t <data type>]  |\n"
    "         /r [/y]  |\n"
    "         /u  /g <group name> /t <data type>   |\n"
    "         /d  /g <group name> /t <data type>   |  /?]\n"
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
    "                    optional with /s.  If > 1 word, enclose in quotes.\n"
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
    "   /o <filename>    Output results info to file <filename>.  Default is\n"
    "                    output to screen.\n"
    "   /s               Show record specified with /g <group name> /t <data type>.\n"
    "                    If not specified, output full dump of all records present\n"
    "                    in file.\n"
    "   /t <data type>   Specify record with <data type>. Required with /d and /u,\n"
    "                    optional with /s.  If > 1 word, enclose in quotes.\n"
    "   <filename>       Name of Dorvel configuration file to process.\n"
    "                    Default is file named \"dorvel.cfg\" in the\n"
    "                    current working directory.\n"
    "                    Several names: each file in turn. - reads standard input.\n"
    "   --               Every later argument is a file name.\n"
    "   --files-from=F   Read file names from F, one a line (- standard input).\n"
    "   --jobs=N         Handle up to N files at once (default: one per core).\n"
    "   --null           With --files-from: each name ends with a NUL byte.\n";

using M = MessageId;

// In the order of MessageId.
constexpr std::array<MessageText, kMessageIdCount> kMessageTexts = {{
    {M::Usage, "ok", kUsage, false},
    {M::UsageError, "usage-error", kUsage, true},
    {M::InvalidArgument, "usage-error", "ERROR: Invalid command line argument: %s.\n", true},
    {M::MissingArgument, "usage-error", "ERROR: Missing command line argument: %s.\n", true},
    {M::IncompatibleArguments, "usage-error", "ERROR: Incompatible command line arguments: %s.\n", true},
    {M::FileNotFound, "usage-error", "ERROR: File not found: %s.\n", true},
    {M::UnableToOpen, "usage-error", "ERROR: Unable to open file: %s.\n", true},
    {M::NotConfiguration, "usage-error", "ERROR: Not a Dorvel configuration file: %s.\n", true},
    {M::FailedToOpen, "failed", "Failed to open %s\n", true},
    {M::InUse, "in-use", "%s is in use by another KALVERO run; nothing was changed.\n", true},
    {M::RecordNotFound, "not-found", "Record ID %u, group \"%s\", type \"%s\" not found.\n", true},
    {M::InvalidRecord, "failed", "Invalid Record specified.", true},
    {M::NoProblems, "ok", "No problems found.\n", false},
    {M::Problems, "problems", "%lu problem(s) found.\n", false},
    {M::NoDifferences, "same", "No differences.\n", false},
    {M::Differences, "different", "%lu difference(s).\n", false},
    {M::Deleted, "deleted", "Record ID %u, group \"%s\", type \"%s\" deleted.\n", false},
    {M::WouldDelete, "deleted", "Record ID %u, group \"%s\", type \"%s\" would be deleted.\n", false},
    {M::DeleteNotFound, "not-found", "Unable to delete record ID %u, group \"%s\", type \"%s\" : record not found.\n",
     true},
    {M::SlotNamesNoRecord, "slot-names-no-record",
     "Unable to delete record ID %u, group \"%s\", type \"%s\" : its slot points at offset %lu, which holds no such "
     "record; nothing was changed.\n",
     true},
    {M::DeleteNotUpdated, "unchanged",
     "Unable to delete record ID %u, group \"%s\", type \"%s\" : file could not be updated.\n", true},
    {M::DeleteHalfChanged, "half-changed",
     "Unable to delete record ID %u, group \"%s\", type \"%s\" : file is half-changed; the next run will restore "
     "it.\n",
     true},
    {M::JournalInTheWay, "refused", "%s is in the way: a file of that name that KALVERO did not write.\n", true},
    {M::LeftHalfChanged, "refused",
     "WARNING: %s was left half-changed by an interrupted deletion; run KALVERO on it with write access to restore "
     "it.\n",
     true},
    {M::Undeleted, "restored", "Record ID %u, group \"%s\", type \"%s\" restored from offset %lu.\n", false},
    {M::WouldRestore, "restored", "Record ID %u, group \"%s\", type \"%s\" would be restored from offset %lu.\n",
     false},
    {M::UndeleteNoTable, "not-found",
     "Unable to restore record ID %u, group \"%s\", type \"%s\" : table %u is not in the file; nothing was "
     "changed.\n",
     true},
    {M::UndeleteCrcFails, "crc-fails",
     "Unable to restore record ID %u, group \"%s\", type \"%s\" : the file header or its table fails its CRC; run "
     "/c.\n",
     true},
    {M::UndeleteSlotTaken, "slot-taken",
     "Unable to restore record ID %u, group \"%s\", type \"%s\" : a live record holds its slot.\n", true},
    {M::UndeleteNoCopy, "no-deleted-copy",
     "Unable to restore record ID %u, group \"%s\", type \"%s\" : no deleted record of it lies on the chain.\n",
     true},
    {M::UndeleteOverlaps, "overlaps",
     "Unable to restore record ID %u, group \"%s\", type \"%s\" : the deleted record at offset %lu overlaps "
     "another structure; nothing was changed.\n",
     true},
    {M::UndeleteDataCrc, "crc-fails",
     "Unable to restore record ID %u, group \"%s\", type \"%s\" : the deleted record at offset %lu fails its data "
     "CRC (0x%08lx, expected 0x%08lx); nothing was changed.\n",
     true},
    {M::UndeleteNotUpdated, "unchanged",
     "Unable to restore record ID %u, group \"%s\", type \"%s\" : file could not be updated.\n", true},
    {M::UndeleteHalfChanged, "half-changed",
     "Unable to restore record ID %u, group \"%s\", type \"%s\" : file is half-changed; the next run will "
     "restore it.\n",
     true},
    {M::StandardInputTooBig, "usage-error", "ERROR: Standard input holds more than 1 GiB.\n", true},
    {M::StandardInputNotChangeable, "usage-error", "ERROR: Standard input cannot be changed: %s.\n", true},
    {M::FilesChecked, "summary", "%lu file(s): %lu without problems, %lu with problems, %lu could not be read.\n",
     false},
    {M::FilesCompared, "summary", "%lu file(s): %lu the same, %lu different, %lu could not be read.\n", false},
    {M::RepairClean, "clean", "No problems found.\n", false},
    {M::Repaired, "repaired", "%lu repaired, %lu left.\n", false},
    {M::RepairProblemsLeft, "problems-left", "%lu repaired, %lu left.\n", false},
    {M::RepairStillProblems, "problems-left",
     "%lu repaired, %lu left.\nWARNING: the repaired file still has problems; run /c.\n", false},
    {M::OutputIsTheConfiguration, nullptr, "ERROR: Output file is the configuration file: %s.\n", true},
    {M::OutputIsAConfiguration, nullptr, "ERROR: Output file is a configuration file: %s.\n", true},
    {M::OutputIsTheJournal, nullptr, "ERROR: Output file is the configuration file's journal: %s.\n", true},
    {M::OutputNotText, nullptr, "ERROR: Output file is not a text file: %s.\n", true},
    {M::OutputNotCreated, nullptr, "ERROR: Unable to create output file: %s.\n", true},
    {M::Restored, nullptr, "Restored %s from an interrupted %s.\n", false},
    {M::JournalMismatch, nullptr,
     "WARNING: %s does not fit the file beside it, which was changed since; nothing was restored, and it is kept "
     "for a person to look at.\n",
     false},
    {M::JournalNotCreated, nullptr, "KALVERO: cannot create %s: %s\n", false},
    {M::Reason, nullptr, "KALVERO: %s: %s\n", false},
    {M::OutputLost, nullptr, "KALVERO: cannot write the output: %s\n", false},
    {M::OutputLostAfterDeletion, nullptr, "KALVERO: cannot write the output (%s); the deletion was made.\n", false},
    {M::OutputLostAfterRestore, nullptr, "KALVERO: cannot write the output (%s); the record was restored.\n", false},
    {M::OutputLostAfterRepair, nullptr, "KALVERO: cannot write the output (%s); the repairs were made.\n", false},
    {M::NotConfigurationReason, nullptr, "not a Dorvel configuration file (signature 0x%04x, version %u)", false},
    {M::EmptyFileReason, nullptr, "not a Dorvel configuration file (empty file)", false},
    {M::ShortFileReason, nullptr, "not a Dorvel configuration file (only %lu bytes)", false},
    {M::DidYouMean, nullptr, "KALVERO: did you mean \"%s\"?\n", false},
}};

// True when the entry at place i has the id with value i, for the whole table.
constexpr bool in_order() {
  for (std::size_t i = 0; i < kMessageTexts.size(); ++i) {
    if (static_cast<std::size_t>(kMessageTexts[i].id) != i) return false;
  }
  return true;
}
// message_text() uses the id as an index and does not compare it with the entry. Without this
// check, an entry inserted or moved to the wrong place would show wrong messages; with it, the
// build stops.
static_assert(in_order(), "every message stands at the place of its id");

// Appends value in the given base, filled up with zeros to at least the given number of digits; a
// longer number is not cut. The digit string covers bases up to 16, and the callers here use 10
// and 16.
void append_number(std::string& out, std::uint64_t value, unsigned base, std::size_t digits) {
  // The largest 64-bit value takes 20 digits in base 10 and 16 in base 16, so both fit.
  char buffer[24];
  std::size_t n = 0;
  // The digits come out lowest first. The test stands at the end so that the value 0 still yields
  // one digit.
  do {
    buffer[n++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0);
  // Counts digits down to n, adding a zero each time. For 0x1a with four digits the buffer holds
  // "a1" and n is 2, so two zeros go out, and the loop below reads the buffer backwards to give
  // 001a.
  for (; n < digits; --digits) out.push_back('0');
  while (n > 0) out.push_back(buffer[--n]);
}

}  // namespace

// The id has to be one the table covers, as the index is not checked. Some entries have a null
// outcome, so code that prints the outcome needs an id that has one.
const MessageText& message_text(MessageId id) { return kMessageTexts[static_cast<std::size_t>(id)]; }

// Walks the text once, copying plain characters and replacing directives in order. The arguments
// "3" and "1" given as numbers turn "%lu repaired, %lu left." into "3 repaired, 1 left." Arguments
// are not scanned again, so a percent sign in a file name stays as it is.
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
    // Reads the width as a plain number, so a leading 0 adds nothing: %08lx gives 8 and %u gives
    // 0. The width is used for numbers alone, and the filling is with zeros.
    std::size_t digits = 0;
    while (*p >= '0' && *p <= '9') digits = digits * 10 + static_cast<std::size_t>(*p++ - '0');
    // Skipped because numbers arrive as 64-bit values whatever size the directive names.
    if (*p == 'l') ++p;
    // A text that ends inside a directive stops here, before the loop could step past its
    // terminating zero.
    if (*p == '\0') break;
    if (*p == '%') {
      out.push_back('%');
      // The loop's own step then moves past the conversion character, here and where an argument
      // is missing.
      continue;
    }
    if (next == args.size()) continue;  // an argument not given shows as nothing
    // The argument is used up even when its type does not fit the conversion. A string at %u shows
    // as nothing, and the next directive takes the next argument.
    const MessageArg& arg = args[next++];
    if (const std::string* s = std::get_if<std::string>(&arg)) {
      // With ArgsShown::Safely the string goes through shown_name() first; otherwise its bytes are
      // added as given.
      if (*p == 's') out += shown == ArgsShown::Safely ? shown_name(*s) : *s;
    } else if (*p == 'u' || *p == 'x') {
      // An argument that is not a string has to hold a 64-bit number here. A number at %s does not
      // reach this call and shows as nothing.
      append_number(out, std::get<std::uint64_t>(arg), *p == 'x' ? 16 : 10, digits);
    }
  }
  return out;
}

// Builds the line that tells why a file cannot be used, from its path and a reason. The reason
// that came with the failure is used unless the file was opened and found not to be a
// configuration file; then it is worded here from the numbers at hand.
std::string reason_words(const Unusable& u) {
  std::string reason = u.why.reason;
  if (u.why.kind == OpenFailure::Kind::NotConfiguration && u.why.short_size) {
    // Too short to hold a signature: none is made up from zeros.
    const MessageArg size[] = {*u.why.short_size};
    // A size of 0 takes the words for an empty file, which have no directive, so the argument goes
    // unused. A size of 3 gives "only 3 bytes".
    reason = message_words(*u.why.short_size == 0 ? MessageId::EmptyFileReason : MessageId::ShortFileReason, size);
  } else if (u.why.kind == OpenFailure::Kind::NotConfiguration) {
    // The braces reject a narrowing conversion at compile time and give the 64-bit type
    // message_words() asks for. The signature is shown with four hex digits at least, so 0x1a
    // reads 0x001a.
    const MessageArg numbers[] = {std::uint64_t{u.why.signature}, std::uint64_t{u.why.version}};
    reason = message_words(MessageId::NotConfigurationReason, numbers);
  }
  const MessageArg words[] = {u.path, reason};
  // The finished reason goes in as an argument, after the path, in the order the text names them.
  return message_words(MessageId::Reason, words);
}

// Gives the noun that fits after "an interrupted", as in the text of MessageId::Restored:
// "undelete" becomes "restore" and "delete" becomes "deletion". The match is exact, and the
// pointers are to literals, so the caller has nothing to free.
const char* interrupted_change(std::string_view operation) {
  if (operation == "undelete") return "restore";
  if (operation == "repair") return "repair";
  if (operation == "delete") return "deletion";
  // An operation with another name, or an empty one, still gets a word that fits the sentence.
  return "change";
}

}  // namespace kalvero
