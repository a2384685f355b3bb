/*
 * Checks the printed text and the final running offset of decode_icon_bar and decode_frame_rect. A
 * builder lays out a record in bytes, run_decoder returns the dump and the offset, and the tests
 * change one field at a time or cut the record short. Without a start offset of its own a test
 * expects the dump to begin at 520. The truncation tests compare against the dump of the whole
 * record, so the literal wording is checked by the full-record tests alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/decoders.h"
#include "decode/field.h"
#include "support/decode_support.h"

namespace kalvero {

// The fixed layouts, defined beside the decoders.

namespace {

using test::Bytes;
using test::run_decoder;

// Builds the 24-byte record: four words, the 4-byte status, then six words. The defaults give
// status, last position and monitor size values that have names.
std::vector<std::uint8_t> icon_bar(std::uint32_t status = 0x10000064, std::uint16_t last = 12,
                                   std::uint16_t monitor = 2) {
  return Bytes()
      .u16(10)
      .u16(0xFFEC)  // y -20
      .u16(300)
      .u16(40)
      .u32(status)
      .u16(0xFFFF)  // left -1
      .u16(0)
      .u16(0x7FFF)
      .u16(0x8000)  // bottom -32768
      .u16(last)
      .u16(monitor);
}

// The first column is 520 plus the bytes before the field: the left side follows 8 + 4 bytes and
// so stands at 532.
const char* const kIconBarLines[] = {
    "  520      2        x                       10\n",
    "  522      2        y                       -20\n",
    "  524      2        cx                      300\n",
    "  526      2        cy                      40\n",
    "  528      4        Status                  10000064 (RIGHT | TEXT | HOVER | ENABLED)\n",
    "  532      2        Floating Rect - left    -1\n",
    "  534      2        Floating Rect - top     0\n",
    "  536      2        Floating Rect - right   32767\n",
    "  538      2        Floating Rect - bottom  -32768\n",
    "  540      2        Last Position           12 (TOP)\n",
    "  542      2        Monitor Size            2  (MEDIUM)\n",
};

TEST(IconBar, PrintsTheWholeState) {
  const auto d = run_decoder(decode_icon_bar, icon_bar());
  std::string expected;
  for (const char* line : kIconBarLines) expected += line;
  EXPECT_EQ(d.text, expected);
  EXPECT_EQ(d.offset, 544u);
}

TEST(IconBar, StatusNamesOnePlacementThenTheDisplayFlags) {
  struct Case {
    std::uint32_t status;
    const char* rest;  // the Status line after its description
  };
  // The lowest set bit of 0x1F picks the placement, so 0x1C (4 + 8 + 16) gives RIGHT alone. The
  // flags 0x20, 0x40 and 0x10000000 follow in that order, with or without a placement.
  static const Case cases[] = {
      {0, "0\n"},
      {0x44, "44 (RIGHT | HOVER)\n"},
      {0x1F, "1f (FLOATING)\n"},  // the first placement set wins
      {0x1E, "1e (LEFT)\n"},
      {0x1C, "1c (RIGHT)\n"},
      {0x18, "18 (TOP)\n"},
      {0x10, "10 (BOTTOM)\n"},
      {0x20, "20 (TEXT)\n"},
      {0x21, "21 (FLOATING | TEXT)\n"},
      {0x10000000, "10000000 (ENABLED)\n"},
      {0x10000060, "10000060 (TEXT | HOVER | ENABLED)\n"},
      {0xFFFFFFFF, "ffffffff (FLOATING | TEXT | HOVER | ENABLED)\n"},
      {0xEFFFFF80, "efffff80\n"},  // only bits without a name
  };
  for (const Case& c : cases) {
    const auto d = run_decoder(decode_icon_bar, icon_bar(c.status));
    // The leading newline ties the match to the start of a line and the newline in rest to its
    // end, so a surplus name fails the test.
    const std::string line = std::string("\n  528      4        Status                  ") + c.rest;
    EXPECT_NE(d.text.find(line), std::string::npos) << "status " << c.status << "\n" << d.text;
  }
}

TEST(IconBar, LastPositionNamesTheCodeOrTheCodePlusTen) {
  struct Case {
    std::uint16_t value;
    const char* rest;
  };
  // Codes 1 to 5 have names, and 11 to 15 share them after ten is taken off: 12 becomes 2, TOP. 22
  // becomes 12, which has no name. The number printed stays the stored one, read as signed.
  static const Case cases[] = {
      {1, "1 (LEFT)\n"},     {2, "2 (TOP)\n"},      {3, "3 (RIGHT)\n"},    {4, "4 (BOTTOM)\n"},
      {5, "5 (FLOATING)\n"}, {11, "11 (LEFT)\n"},   {12, "12 (TOP)\n"},    {15, "15 (FLOATING)\n"},
      {0, "0\n"},            {6, "6\n"},            {10, "10\n"},          {16, "16\n"},
      {22, "22\n"},  // reduced once only
      {0xFFFF, "-1\n"},      {0xFFF7, "-9\n"},      {0x8000, "-32768\n"}, {0x7FFF, "32767\n"},
  };
  for (const Case& c : cases) {
    const auto d = run_decoder(decode_icon_bar, icon_bar(0, c.value));
    const std::string line = std::string("\n  540      2        Last Position           ") + c.rest;
    EXPECT_NE(d.text.find(line), std::string::npos) << "value " << c.value << "\n" << d.text;
  }
}

TEST(IconBar, MonitorSizeNamesTheThreeClasses) {
  struct Case {
    std::uint16_t value;
    const char* rest;
  };
  static const Case cases[] = {
      {1, "1  (SMALL)\n"}, {2, "2  (MEDIUM)\n"}, {3, "3  (LARGE)\n"},
      {0, "0\n"},          {4, "4\n"},           {0xFFFF, "-1\n"},
  };
  for (const Case& c : cases) {
    const auto d = run_decoder(decode_icon_bar, icon_bar(0, 0, c.value));
    const std::string line = std::string("\n  542      2        Monitor Size            ") + c.rest;
    // Monitor Size is the last line. Searching back from size - 2 steps over the closing newline,
    // so the whole line is compared.
    EXPECT_EQ(d.text.substr(d.text.rfind('\n', d.text.size() - 2)), line) << "value " << c.value;
  }
}

// Each field is printed only when all its bytes are there: the 4-byte Status
// needs offsets 8 to 11, so 9 to 11 bytes end the output after cy.
TEST(IconBar, TruncatedDataEndsAtTheFirstFieldThatDoesNotFit) {
  // The byte counts at which the fields become whole. Length 13 covers the entries up to 12: five
  // lines, end offset 532.
  static const std::uint32_t kEnds[] = {2, 4, 6, 8, 12, 14, 16, 18, 20, 22, 24};
  const auto full = run_decoder(decode_icon_bar, icon_bar());
  const auto bytes = icon_bar();
  for (std::uint32_t length = 0; length <= 24; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    const auto d = run_decoder(decode_icon_bar, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + length));
    std::size_t lines = 0;
    std::uint32_t end = 520;
    for (std::uint32_t e : kEnds) {
      if (e > length) break;
      ++lines;
      end = 520 + e;
    }
    std::size_t cut = 0;
    // Puts cut just past the newline of the last whole line; with no lines it stays 0 and the
    // expected text is empty.
    for (std::size_t i = 0; i < lines; ++i) cut = full.text.find('\n', cut) + 1;
    EXPECT_EQ(d.text, full.text.substr(0, cut));
    EXPECT_EQ(d.offset, end);
  }
}

// The eight-digit offset is still followed by two blanks, which moves the later columns one place
// right compared with a three-digit offset.
TEST(FrameRect, PrintsFourSignedSidesAtAnyOffset) {
  const std::vector<std::uint8_t> rect = Bytes().u16(0xFFFB).u16(0x8000).u16(640).u16(480);
  const auto d = run_decoder(decode_frame_rect, rect, 12345678);
  EXPECT_EQ(d.text,
            "  12345678  2        Left                    -5\n"
            "  12345680  2        Top                     -32768\n"
            "  12345682  2        Right                   640\n"
            "  12345684  2        Bottom                  480\n");
  EXPECT_EQ(d.offset, 12345686u);
}

TEST(FrameRect, TruncatedDataEndsAtTheFirstSideThatDoesNotFit) {
  const std::vector<std::uint8_t> rect = Bytes().u16(1).u16(2).u16(3).u16(4);
  const auto full = run_decoder(decode_frame_rect, rect);
  for (std::uint32_t length = 0; length <= 8; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    const auto d = run_decoder(decode_frame_rect, std::vector<std::uint8_t>(rect.begin(), rect.begin() + length));
    std::size_t cut = 0;
    for (std::uint32_t i = 0; i < length / 2; ++i) cut = full.text.find('\n', cut) + 1;
    EXPECT_EQ(d.text, full.text.substr(0, cut));
    // Dividing first drops an odd byte: length 5 holds two sides and the offset stops at 524.
    EXPECT_EQ(d.offset, 520u + length / 2 * 2);
  }
}

}  // namespace
}  // namespace kalvero
