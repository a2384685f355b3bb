/*
 * Supplies the wording that report printers share, so that a problem, a structure or a group reads
 * the same wherever it is shown. A problem's code picks its row in kProblemTexts, and
 * problem_words() fills that row's message with the problem's numbers or, for two of the codes,
 * with the words structure_words() gives for the other structure. The remaining functions turn
 * enum values into fixed text and keep no state.
 */
#include "report/printer.h"

#include <array>
#include <cstdio>

#include "format/catalog.h"

namespace kalvero {

namespace {

// In the order of ProblemCode. Every message takes its numbers as unsigned
// long; the two about another structure take its words instead.
constexpr std::array<ProblemText, kProblemCodeCount> kProblemTexts = {{
    {"header-short", "file is %lu bytes, shorter than the 116-byte header", 0, -1},
    {"header-signature", "signature 0x%04lx, expected 0x4346 (\"FC\")", 0, -1},
    {"header-version", "version %lu, expected 2002", 0, -1},
    {"header-crc", "CRC 0x%08lx, expected 0x%08lx", 0, 1},
    {"table-outside-file", "%lu bytes at %lu run past the end of the file at %lu", -1, -1},
    {"table-crc", "CRC 0x%08lx, expected 0x%08lx", 0, 1},
    {"overlap", "overlaps %s", -1, -1},
    {"record-zero-length", "length 0 in its slot", -1, -1},
    {"record-outside-file", "%lu bytes at %lu run past the end of the file at %lu", -1, -1},
    {"record-id", "record ID 0x%08lx, expected 0x%08lx", 0, 1},
    {"record-deleted-in-slot", "status 0x%04lx, expected 0 (a live slot names a deleted record)", 0, -1},
    {"record-data-crc", "data CRC 0x%08lx, expected 0x%08lx", 0, 1},
    {"same-offset", "same offset as %s", -1, -1},
    {"not-on-chain", "not on the chain", -1, -1},
    {"chain-first-outside", "first record %lu lies outside the file", -1, -1},
    {"chain-next-outside", "next %lu lies outside the file", -1, -1},
    {"chain-prev", "prev %lu, expected %lu", 0, 1},
    {"chain-loop", "next %lu returns to a record already on the chain", -1, -1},
    {"chain-end", "ends at %lu, expected the last record %lu", 0, 1},
    {"chain-count", "%lu records on the chain, expected the record count %lu", 0, 1},
    {"chain-orphan", "live record ID %lu (0x%04lx) that no slot names (orphaned)", -1, -1},
    {"first-deleted-none", "first deleted %lu, expected 0 (no record on the chain is deleted)", 0, -1},
    {"first-deleted-missing", "first deleted 0, expected a deleted record such as %lu", -1, 0},
    {"first-deleted-live", "first deleted %lu names no deleted record on the chain", 0, -1},
    {"chain-broken", "broken after the record at %lu; going back from the last record comes as far as the record at %lu",
     -1, -1},
    {"chain-broken-no-way-back", "broken after the record at %lu; going back from the last record reaches no record", -1,
     -1},
    {"file-cut-short", "ends at offset %lu: %lu table(s) and %lu record(s) run past its end", -1, -1},
}};

// How a problem names the structure it is about.
constexpr const char* kHeaderWords = "header";
constexpr const char* kChainWords = "chain";
constexpr const char* kFileWords = "file";
constexpr const char* kTableWords = "table %d (%s)";
// The arguments must follow this order: table, slot, group name, type name. Table 3, slot 7 begins
// "record of table 3, slot 7".
constexpr const char* kRecordWords = "record of table %d, slot %d (%s, %s)";

}  // namespace

// The code is used as an index without a range check, so a new ProblemCode needs its row at the
// same position in kProblemTexts. A row out of place would give every code after it the wrong
// message.
const ProblemText& problem_text(ProblemCode code) { return kProblemTexts[static_cast<std::size_t>(code)]; }

std::string structure_words(const Structure& s) {
  char buffer[160];
  switch (s.kind) {
    case StructureKind::Header:
      return kHeaderWords;
    case StructureKind::Chain:
      return kChainWords;
    case StructureKind::File:
      return kFileWords;
    case StructureKind::Table:
      // The table number indexes group_names directly and must therefore be a valid one; a subject
      // of another kind never gets here with its table.
      std::snprintf(buffer, sizeof buffer, kTableWords, s.table, group_names[s.table]);
      return buffer;
    case StructureKind::Record: {
      const DisplayNames names = record_display_names(s.table, s.slot);
      std::snprintf(buffer, sizeof buffer, kRecordWords, s.table, s.slot, names.group, names.type);
      return buffer;
    }
  }
  // Reached only by a kind that has no case above; the words are then empty.
  return {};
}

std::string problem_words(const Problem& p) {
  const ProblemText& text = problem_text(p.code);
  // snprintf cuts longer words off at 255 characters rather than running past the buffer.
  char buffer[256];
  // These are the two messages that hold %s. Another message with %s must be added to this test,
  // or it would be handed a number where it expects a string.
  if (p.code == ProblemCode::Overlap || p.code == ProblemCode::SameOffset) {
    const std::string other = structure_words(p.other);
    std::snprintf(buffer, sizeof buffer, text.message, other.c_str());
  } else {
    // All four numbers are passed whatever the message uses, since printf ignores surplus
    // arguments. A chain-prev problem with n of 500 and 300 reads "prev 500, expected 300". The
    // casts match the %lu and %lx in the messages.
    std::snprintf(buffer, sizeof buffer, text.message, static_cast<unsigned long>(p.n[0]),
                  static_cast<unsigned long>(p.n[1]), static_cast<unsigned long>(p.n[2]),
                  static_cast<unsigned long>(p.n[3]));
  }
  return buffer;
}

// Goes between the parts of a note: TextPrinter::write_name() shows parts A and B joined by And as
// "(A & B)".
std::string_view joiner_text(Joiner j) {
  switch (j) {
    case Joiner::And:
      return " & ";
    case Joiner::Bar:
      return "|";
    case Joiner::SpacedBar:
      return " | ";
  }
  // Any other joiner separates the parts with a single blank.
  return " ";
}

const char* group_label(GroupKind kind) {
  switch (kind) {
    case GroupKind::FontEntry:
      return "Font Entry";
    case GroupKind::Control:
      return "Control";
    case GroupKind::ControlText:
      return "Text";
    case GroupKind::Pane:
      return "Pane";
    case GroupKind::Slider:
      return "Slider";
    case GroupKind::Column:
      return "Column";
    case GroupKind::IndexEntry:
      return "Index Entry";
    case GroupKind::Slot:
      return "Slot";
    case GroupKind::DeletedRecord:
      return "Deleted Record";
  }
  // A kind without a case gets an empty label, not a null pointer, so the result can be printed as
  // it is.
  return "";
}

}  // namespace kalvero
