// Which decoder walks each slot, seen from outside the dispatch table: the
// first field a record of the slot hands on names the layout it was read
// with.
#include "decode/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_printer.h"

namespace kalvero {
namespace {

// The label of the first field decoded from 128 bytes of data, "" for none.
// The bytes are chosen so that every decoder has something to show: the
// control list's length word is small, and so are the pane counts.
std::string first_label(int table, int slot) {
  std::vector<std::uint8_t> data(128, 0);
  data[0] = 2;
  test::RecordingPrinter printer;
  std::uint32_t offset = 520;
  decode_record(printer, table, slot, data.data(), static_cast<std::uint32_t>(data.size()), offset);
  for (const test::Recorded& e : printer.events) {
    if (e.kind == test::Recorded::FieldEvent) return e.label;
  }
  return "";
}

// The Options slots 0 to 36; the slots above hold no decoded data.
const char* const kOptionsFirst[37] = {
    "Font Height", "Device Name", "Driver Offset", "x", "Left", "Left",                  // 0-5
    "Record Length", "Record Length", "Record Length", "Record Length", "Record Length",  // 6-10
    "Record Length", "Record Length", "Record Length", "Record Length", "Record Length",  // 11-15
    "Record Length", "Record Length", "Record Length", "Record Length", "Record Length",  // 16-20
    "Record Length", "Record Length", "Record Length",                                   // 21-23
    "MEID", "Date", "Time", "Date", "Date", "User Name", "Post Office Path",             // 24-30
    "",                                                                                   // 31 Phone Prefix
    "Record Length",                                                                      // 32 Admin Tools
    "Date", "Date", "Date",                                                               // 33-35
    "",                                                                                   // 36 Forms Path
};

TEST(Dispatch, EachOptionsSlotIsReadWithItsLayout) {
  for (int slot = 0; slot < 128; ++slot) {
    EXPECT_EQ(first_label(0, slot), slot <= 36 ? kOptionsFirst[slot] : "") << "Options slot " << slot;
  }
}

// View kinds 0 to 7 (the slot's low three bits); the family bits, the
// mobile bit and the table play no part.
const char* const kViewFirst[8] = {
    "Max # of Panes Allowed",  // Pane Info
    "Bounding Rect - Left",    // Window Position
    "Left",                    // Column Info
    "Left",                    // Search Column Info
    "Sort Order",              // Sort Order Info
    "Collapse Mask (binary)",  // Collapsed Row
    "Collapse Mask (binary)",  // Search Collapsed Row
    "",                        // kind 7 has no layout
};

TEST(Dispatch, EachViewSlotIsReadByItsKindInEveryTable) {
  for (int table = 1; table < 16; ++table) {
    for (int slot = 0; slot < 128; ++slot) {
      EXPECT_EQ(first_label(table, slot), kViewFirst[slot % 8]) << "table " << table << " slot " << slot;
    }
  }
}

}  // namespace
}  // namespace kalvero
