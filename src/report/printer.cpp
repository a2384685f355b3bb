/*
 * Turns problems, the structures they concern, joiners and group kinds into the words a report
 * prints. problem_words fills the message of a problem's code, and calls structure_words when that
 * message must name a second structure. The switches return from each case they list, and a value
 * outside them gets the plain fallback after the switch.
 */
#include "report/printer.h"

#include <cstdio>

#include "format/catalog.h"

namespace kalvero {

namespace {

// How a problem names the structure it is about.
constexpr const char* kHeaderWords = "header";
constexpr const char* kChainWords = "chain";
constexpr const char* kFileWords = "file";
// These two are snprintf formats; their directives must agree in order and type with the arguments
// in structure_words().
constexpr const char* kTableWords = "table %d (%s)";
constexpr const char* kRecordWords = "record of table %d, slot %d (%s, %s)";

}  // namespace

// Header, Chain and File ignore table and slot. Table uses s.table directly as an index into
// group_names, so it must be a valid table number there.
std::string structure_words(const Structure& s) {
  // snprintf cuts longer text to fit and still ends it with a NUL.
  char buffer[160];
  switch (s.kind) {
    case StructureKind::Header:
      return kHeaderWords;
    case StructureKind::Chain:
      return kChainWords;
    case StructureKind::File:
      return kFileWords;
    case StructureKind::Table:
      std::snprintf(buffer, sizeof buffer, kTableWords, s.table, group_names[s.table]);
      return buffer;
    case StructureKind::Record: {
      const DisplayNames names = record_display_names(s.table, s.slot);
      std::snprintf(buffer, sizeof buffer, kRecordWords, s.table, s.slot, names.group, names.type);
      return buffer;
    }
  }
  return {};
}

std::string problem_words(const Problem& p) {
  const ProblemText& text = problem_text(p.code);
  char buffer[256];
  // The messages of these two codes take one string, the other structure involved; the rest take
  // numbers. A code moved between the branches needs its message changed too, or the directives no
  // longer match the arguments.
  if (p.code == ProblemCode::Overlap || p.code == ProblemCode::SameOffset) {
    const std::string other = structure_words(p.other);
    std::snprintf(buffer, sizeof buffer, text.message, other.c_str());
  } else {
    // All four numbers are passed whatever the message uses, since printf ignores surplus
    // arguments. The casts make each one match %lu.
    std::snprintf(buffer, sizeof buffer, text.message, static_cast<unsigned long>(p.n[0]),
                  static_cast<unsigned long>(p.n[1]), static_cast<unsigned long>(p.n[2]),
                  static_cast<unsigned long>(p.n[3]));
  }
  return buffer;
}

std::string_view joiner_text(Joiner j) {
  switch (j) {
    case Joiner::And:
      return " & ";
    case Joiner::Bar:
      return "|";
    case Joiner::SpacedBar:
      return " | ";
  }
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
  return "";
}

}  // namespace kalvero
