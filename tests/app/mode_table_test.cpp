#include <gtest/gtest.h>

#include <algorithm>

#include "app/modes.h"
#include "app/parser.h"

namespace kalvero {
namespace {

// The option that selects a mode and the mode's own row name the same
// letter, so that an error line ("/n and /s", "/r and /d") and the summary
// of a run speak of one mode.
TEST(ModeTable, EachModeAndTheOptionThatSelectsItAgree) {
  const auto options = option_table();
  for (const OptionRow& option : options) {
    if (option.mode == RunMode::None) continue;
    const ModeRow& row = mode_row(option.mode);
    EXPECT_EQ(row.mode, option.mode) << option.letter;
    EXPECT_EQ(row.letter, option.letter);
  }
  for (const ModeRow& row : mode_table()) {
    if (row.letter == 0) continue;
    const bool selected = std::any_of(options.begin(), options.end(), [&row](const OptionRow& o) {
      return o.letter == row.letter && o.mode == row.mode;
    });
    EXPECT_TRUE(selected) << row.letter;
  }
}

// A dry run stands in for every mode that changes a file, and for no other;
// only such a mode has a line for a report lost after its change.
TEST(ModeTable, DryRunsAndLostReportsBelongToTheModesThatChangeFiles) {
  for (const ModeRow& row : mode_table()) {
    const bool changes = row.effect == ModeEffect::ChangesFile;
    EXPECT_EQ(row.dry_run, changes) << static_cast<int>(row.mode);
    EXPECT_EQ(row.lost_after_change.has_value(), changes) << static_cast<int>(row.mode);
    EXPECT_NE(row.run, nullptr);
  }
}

TEST(ModeTable, AViewIsNamedByWhatItShows) {
  EXPECT_EQ(command_of(RunMode::List, OPT_LIST), Command::List);
  EXPECT_EQ(command_of(RunMode::Show, OPT_SHOW | OPT_FULL_DUMP), Command::Dump);
  EXPECT_EQ(command_of(RunMode::Show, OPT_SHOW), Command::Show);
  EXPECT_EQ(command_of(RunMode::Repair, OPT_REPAIR | OPT_DRY_RUN), Command::Repair);
  EXPECT_EQ(command_of(RunMode::None, 0), Command::Help);
}

}  // namespace
}  // namespace kalvero
