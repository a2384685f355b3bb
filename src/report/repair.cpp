/*
 * Reports a repair run to the printer, one line for each problem found. Two tables hold the words:
 * what was done for a planned item, and why an item was left alone. report_repair pairs problems
 * with repair items by index, and the fate of the plan decides whether a planned action is shown
 * as made, as one that would be made, or with the reason it was not written.
 */
#include "report/repair.h"

#include <array>
#include <cstdio>


namespace kalvero {

namespace {

constexpr const char* kNotWritten = "the file could not be updated";

// One row for each RepairStep, in its order.
struct ActionWords {
  // Serves the order check below; the lookup itself goes by position.
  RepairStep id;
  const char* words;  // takes the item's value as unsigned long
};
// Each text is a printf format with at most one %lu, so a plain percent sign in a row would have
// to be written %%.
constexpr std::array<ActionWords, kRepairStepCount> kActionWords = {{
    {RepairStep::HeaderCrc, "the header's CRC recomputed"},
    {RepairStep::TableCrc, "the table's CRC recomputed"},
    {RepairStep::FirstDeleted, "first deleted set to %lu"},
    {RepairStep::DeletedSize, "deleted size set to %lu"},
    {RepairStep::RecordCount, "record count set to %lu"},
    {RepairStep::LastRecord, "last record set to %lu"},
    {RepairStep::PrevLink, "prev set to %lu"},
    {RepairStep::SlotFilled, "its slot set to it, length %lu"},
    {RepairStep::SlotCleared, "the slot of record ID %lu cleared"},
    {RepairStep::MarkedDeleted, "marked deleted; its bytes stay in the file"},
    {RepairStep::SlotMoved, "the slot cleared; the record's own slot, of record ID %lu, set to it"},
    {RepairStep::ChainRebuilt, "the chain rebuilt through %lu records in file order"},
    {RepairStep::WithTheRest, "gone once the other mends are made"},
}};
// repair_action_words() uses the step as a subscript, so a row out of place would give one step
// the words of another. This stops the build instead.
static_assert(rows_in_enum_order(kActionWords), "a row of the action words out of the order of RepairStep");

// One row for each RepairLeft, in its order.
struct LeftWords {
  RepairLeft id;
  const char* words;
};
// These words are returned as they stand and never formatted, so no number can be put into them.
constexpr std::array<LeftWords, kRepairLeftCount> kLeftWords = {{
    {RepairLeft::NotMended, "nothing the file holds proves a mend"},
    {RepairLeft::NoHeader, "the header is no Dorvel header; nothing in the file proves another"},
    {RepairLeft::CutShort, "the file is cut short; what is missing is nowhere in it"},
    {RepairLeft::OwnerUnproved, "nothing the file holds proves which structure owns the bytes"},
    {RepairLeft::NeedsYesDataCrc, "needs /y: the record's data CRC fails"},
    {RepairLeft::NeedsYesSlot, "needs /y: the slot leads to no record"},
    {RepairLeft::NeedsYesDeleted, "needs /y: the slot names a deleted record"},
    {RepairLeft::NeedsYesSameOffset, "needs /y: two slots name one offset"},
    {RepairLeft::NeedsYesChain, "needs /y: the chain is broken"},
    {RepairLeft::ChainBroken, "the chain is broken"},
    {RepairLeft::ChainUnrebuilt, "the chain is broken and cannot be rebuilt from what the file proves"},
    {RepairLeft::NotOnChain, "the record is not on the chain"},
    {RepairLeft::TwoCopies, "two verified copies of one record"},
    {RepairLeft::NoSuchSlot, "its record ID names no slot of a table in the file"},
    {RepairLeft::HeaderUnproved, "the header fails its CRC and not every field it covers is proved"},
    {RepairLeft::TableUnproved,
     "the table fails its CRC and not every slot of it leads to a record whose data CRC verifies"},
    {RepairLeft::NotSettled, "the mends do not settle"},
    {RepairLeft::SlotPastEnd, "the slot names an offset past the end of the file"},
}};
static_assert(rows_in_enum_order(kLeftWords), "a row of the left words out of the order of RepairLeft");

}  // namespace

// RecordCount with value 12 gives "record count set to 12". A row without a directive ignores the
// value.
std::string repair_action_words(const RepairItem& item) {
  // The longest row with a 20-digit number stays below 90 characters; check this size when adding
  // a longer one.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, kActionWords[static_cast<std::size_t>(item.step)].words,
                static_cast<unsigned long>(item.value));
  return buffer;
}

std::string repair_left_words(const RepairItem& item) { return kLeftWords[static_cast<std::size_t>(item.left)].words; }

// Needs run.repair.items to hold an item for each problem, in the same order, as the index is not
// checked against it.
void report_repair(Printer& printer, const RepairRun& run) {
  for (std::size_t i = 0; i < run.problems.size(); ++i) {
    const RepairItem& item = run.repair.items[i];
    RepairLine line;
    if (item.planned) {
      line.action = repair_action_words(item);
      // The action is kept even when the write failed, so the line tells both what was planned and
      // why it did not happen; its state is left at the default.
      if (run.fate == PlanFate::NotWritten) {
        line.reason = kNotWritten;
        // Adds the detail in parentheses when there is one, and leaves no empty pair when there is
        // none.
        if (!run.not_updated.empty()) line.reason += " (" + run.not_updated + ")";
      } else {
        // Any fate besides Written and NotWritten is shown as a repair that would be made.
        line.state = run.fate == PlanFate::Written ? RepairState::Repaired : RepairState::WouldRepair;
      }
    } else {
      // An item that was not planned gets no action or state, whatever the fate of the rest of the
      // plan.
      line.reason = repair_left_words(item);
    }
    printer.repair(run.problems[i], line);
  }
}

}  // namespace kalvero
