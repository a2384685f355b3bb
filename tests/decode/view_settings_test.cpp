/*
 * Checks the view decoders for window position, column info, sort order and collapsed row. Each
 * test passes bytes and a number to run_view_decoder and compares the printed lines and the final
 * running offset, which starts at 520 unless a test gives another. The number matters for column
 * info, where some type codes have a different name in table 1. Many cases vary the record length,
 * because a field is printed when its bytes are present and the dump stops at the first one that
 * does not fit. Column titles are the exception and may be cut by the end of the data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/field.h"
#include "support/decode_support.h"

namespace kalvero {

namespace {

using test::Bytes;
using test::run_view_decoder;

std::size_t count_lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Moves on by one character after a match, so overlapping matches count: three newlines in a row
// hold two blank-line pairs.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The last line of the text, from the value column (column 45) on.
std::string last_value(const std::string& text) {
  // Starting at size - 2 steps over the final newline. If the text has one line, rfind returns
  // npos and adding 1 wraps to 0, the start of the text.
  const std::size_t start = text.rfind('\n', text.size() - 2) + 1;
  // The value keeps its closing newline, so expected values must end in one.
  return text.substr(start + 44);
}

// --- Window Position ---------------------------------------------------------

const std::string kExplained(44, ' ');

TEST(WindowPosition, PrintsBothRectanglesSignedAndTheStatusBits) {
  const auto data = Bytes()
                        .u16(0xFFFF).u16(0).u16(640).u16(0x8000)
                        .u16(32767).u16(2).u16(3).u16(0xFFFC)
                        .u16(0x0003);
  const auto d = run_view_decoder(decode_window_position, data, 1, 400 + 20);
  EXPECT_EQ(d.text,
            "  420      2        Bounding Rect - Left    -1\n"
            "  422      2        Bounding Rect - Top     0\n"
            "  424      2        Bounding Rect - Right   640\n"
            "  426      2        Bounding Rect - Bottom  -32768\n"
            "  428      2        Offset Rect - Left      32767\n"
            "  430      2        Offset Rect - Top       2\n"
            "  432      2        Offset Rect - Right     3\n"
            "  434      2        Offset Rect - Bottom    -4\n"
            "  436      2        Status (binary)         0000000000000011\n" +
                kExplained + "bit 0 set -- window is maximized\n" +
                kExplained + "bit 1 set -- window is minimized\n");
  // Nine words make 18 bytes. The two explanation lines stand for no data and leave the offset
  // alone.
  EXPECT_EQ(d.offset, 438u);
  // The explanations start under the first binary digit.
  EXPECT_EQ(d.text.find("0000000000000011") - d.text.find("  436"), kExplained.size());
}

TEST(WindowPosition, StatusDigitsRunFromBit15DownToBit0) {
  static const struct {
    std::uint16_t status;
    const char* digits;
  } cases[] = {
      {0x0001, "0000000000000001"},
      {0x0002, "0000000000000010"},
      {0x8000, "1000000000000000"},
      {0xA5C3, "1010010111000011"},
      {0x0000, "0000000000000000"},
  };
  for (const auto& c : cases) {
    // Sixteen zero bytes fill the two rectangles and put the status word at 520 + 16 = 536.
    const auto d = run_view_decoder(decode_window_position, Bytes().zeros(16).u16(c.status), 1);
    const std::string status_line = "  536      2        Status (binary)         " + std::string(c.digits) + "\n";
    EXPECT_NE(d.text.find(status_line), std::string::npos) << c.digits << "\n" << d.text;
  }
}

TEST(WindowPosition, StopsAtTheFirstFieldOutsideTheData) {
  // A length of 18 gives eleven lines: nine fields and the two explanations. The explanations are
  // a fixed key to the digits, printed here although the status is 0. Bytes after the status word
  // are ignored, as the length of 40 shows.
  static const struct {
    std::uint32_t length;
    std::size_t lines;
    std::uint32_t end_offset;
  } cases[] = {
      {0, 0, 520}, {1, 0, 520}, {2, 1, 522}, {15, 7, 534}, {16, 8, 536},
      {17, 8, 536},  // the Status word is not whole: no Status line, no explanations
      {18, 11, 538}, {40, 11, 538},
  };
  for (const auto& c : cases) {
    const auto d = run_view_decoder(decode_window_position, Bytes().zeros(c.length), 1);
    EXPECT_EQ(count_lines(d.text), c.lines) << "length " << c.length;
    EXPECT_EQ(d.offset, c.end_offset) << "length " << c.length;
  }
}

// --- Column Info -------------------------------------------------------------

Bytes column_entry(std::uint16_t left, std::uint8_t type, std::uint8_t flags, const std::string& title) {
  // Builds one 50-byte entry: four words, two single bytes, two 4-byte values, then the title in
  // 32 bytes. The title therefore starts at byte 18.
  Bytes b;
  b.u16(left).u16(2).u16(3).u16(4).u8(type).u8(flags).u32(70000).u32(0xFFFFFFFF).text(title, 32);
  return b;
}

// The flags byte is widened with its sign and then shown as an unsigned word: 0x81 becomes 0xFF81,
// which is 65409. The sides are stored left, right, top, bottom, unlike the window rectangles.
TEST(ColumnInfo, PrintsOneEntryUnsignedWithTheRectangleInStoredOrder) {
  const auto d = run_view_decoder(decode_column_info, column_entry(65535, 20, 0x81, "Subject"), 1);
  EXPECT_EQ(d.text,
            "  520      2        Left                    65535\n"
            "  522      2        Right                   2\n"
            "  524      2        Top                     3\n"
            "  526      2        Bottom                  4\n"
            "  528      1        Type                    20  (# of Msgs)\n"
            "  529      1        Flags                   65409\n"
            "  530      4        MEID                    70000\n"
            "  534      4        HME                     4294967295\n"
            "  538      32       Column Title            \"Subject\"\n");
  EXPECT_EQ(d.offset, 570u);
}

TEST(ColumnInfo, AShortLastEntryStartsAfterABlankLineAndEndsInsideTheData) {
  auto data = column_entry(1, 14, 0, "From").take();
  const auto second = column_entry(7, 0xFF, 0xFF, "").take();
  // Ten bytes reach to the end of the second entry's flags, so its MEID is the first field that
  // does not fit. The entry starts at 570, since the blank line before it takes no bytes.
  data.insert(data.end(), second.begin(), second.begin() + 10);  // 60 bytes
  const auto d = run_view_decoder(decode_column_info, data, 2);
  EXPECT_EQ(d.text,
            "  520      2        Left                    1\n"
            "  522      2        Right                   2\n"
            "  524      2        Top                     3\n"
            "  526      2        Bottom                  4\n"
            "  528      1        Type                    14  (Subject)\n"
            "  529      1        Flags                   0\n"
            "  530      4        MEID                    70000\n"
            "  534      4        HME                     4294967295\n"
            "  538      32       Column Title            \"From\"\n"
            "\n"
            "  570      2        Left                    7\n"
            "  572      2        Right                   2\n"
            "  574      2        Top                     3\n"
            "  576      2        Bottom                  4\n"
            "  578      1        Type                    65535  (Unknown)\n"
            "  579      1        Flags                   65535\n");
  EXPECT_EQ(d.offset, 580u);
}

TEST(ColumnInfo, TheLengthAloneSaysHowManyEntriesAndBlankLines) {
  // The title needs one byte to be printed but moves the offset by its full 32: length 19 ends at
  // 538 + 32 = 570. The blank line is printed together with the next entry's first field, so 51
  // bytes give none and 52 give one.
  static const struct {
    std::uint32_t length;
    std::size_t field_lines;
    std::size_t blank_lines;
    std::uint32_t end_offset;
  } cases[] = {
      {0, 0, 0, 520},   {1, 0, 0, 520},
      {17, 7, 0, 534},   // HME not whole
      {18, 8, 0, 538},   // the title would start at the end of the data
      {19, 9, 0, 570},   // a one-byte title
      {50, 9, 0, 570},
      {51, 9, 0, 570},   // the second entry's Left does not fit: no blank line either
      {52, 10, 1, 572},
      {100, 18, 1, 620}, {101, 18, 1, 620}, {150, 27, 2, 670},
  };
  for (const auto& c : cases) {
    const auto d = run_view_decoder(decode_column_info, Bytes().zeros(c.length), 3);
    const std::size_t blanks = count_of(d.text, "\n\n");
    EXPECT_EQ(blanks, c.blank_lines) << "length " << c.length;
    // count_lines counts newlines, blank lines included, so those are taken off to leave the field
    // lines.
    EXPECT_EQ(count_lines(d.text) - blanks, c.field_lines) << "length " << c.length;
    EXPECT_EQ(d.offset, c.end_offset) << "length " << c.length;
  }
}

TEST(ColumnInfo, TypeCodesAreNamedBySignedCodeAndTable) {
  // Codes 20, 21, 22, 40, 41 and 42 depend on the table: 20 is # of Msgs in table 1 and Name in
  // table 2. The other table numbers tried, 0, 3, 9 and 15, take the same names as table 2. A code
  // of 0x80 or above is negative, has no name, and prints as its sign-extended word: 0x80 as
  // 65408.
  static const struct {
    std::uint8_t type;
    std::uint16_t table;
    const char* value;
  } cases[] = {
      {0, 2, "0  (Blank)\n"},        {1, 2, "1  (Text)\n"},          {2, 2, "2  (Integer)\n"},
      {3, 2, "3  (Long)\n"},         {4, 2, "4  (Date)\n"},          {5, 2, "5  (Time)\n"},
      {6, 2, "6  (Icon)\n"},         {7, 2, "7  (Unknown)\n"},       {9, 1, "9  (Unknown)\n"},
      {10, 2, "10  (Sort Icon)\n"},  {11, 2, "11  (From)\n"},        {12, 1, "12  (Date)\n"},
      {13, 2, "13  (Size)\n"},       {14, 2, "14  (Subject)\n"},     {15, 1, "15  (Name)\n"},
      {16, 1, "16  (Location)\n"},   {17, 1, "17  (Last Login)\n"},  {18, 2, "18  (Comments)\n"},
      {19, 2, "19  (Container)\n"},  {20, 1, "20  (# of Msgs)\n"},   {20, 2, "20  (Name)\n"},
      {21, 1, "21  (New Msgs)\n"},   {21, 9, "21  (Location)\n"},    {22, 1, "22  (Cntr Path)\n"},
      {22, 15, "22  (Last Login)\n"}, {23, 1, "23  (Address)\n"},    {24, 2, "24  (Comments)\n"},
      {25, 2, "25  (Unknown)\n"},    {29, 1, "29  (Unknown)\n"},     {30, 2, "30  (Container)\n"},
      {31, 2, "31  (Unknown)\n"},    {39, 1, "39  (Unknown)\n"},     {40, 1, "40  (# of Msgs)\n"},
      {40, 3, "40  (Name)\n"},       {41, 1, "41  (New Msgs)\n"},    {41, 0, "41  (Location)\n"},
      {42, 1, "42  (Cntr Path)\n"},  {42, 2, "42  (Last Login)\n"},  {43, 1, "43  (Unknown)\n"},
      {127, 2, "127  (Unknown)\n"},  {0x80, 1, "65408  (Unknown)\n"}, {0x94, 1, "65428  (Unknown)\n"},
      {0xFF, 2, "65535  (Unknown)\n"},
  };
  for (const auto& c : cases) {
    // Nine bytes: the entry ends after its Type line.
    const auto d = run_view_decoder(decode_column_info, Bytes().zeros(8).u8(c.type), c.table);
    // The cast makes the failure message show a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(last_value(d.text), c.value) << "code " << unsigned(c.type) << ", table " << c.table;
  }
}

TEST(ColumnInfo, TitleStopsAtItsNulItsWidthOrTheEndOfTheData) {
  // 32 title bytes without a NUL, then the next entry's bytes.
  Bytes full = column_entry(1, 1, 0, std::string(32, 'A'));
  // These two bytes are the Left of a second entry, which is why a blank line is expected after
  // the title. If the title ran past its 32 bytes, they would appear in it as BB.
  full.u16(0x4242);
  auto d = run_view_decoder(decode_column_info, full, 2);
  EXPECT_NE(d.text.find("  538      32       Column Title            \"" + std::string(32, 'A') + "\"\n\n"),
            std::string::npos)
      << d.text;

  auto cut = column_entry(1, 1, 0, "TitleIsLong").take();
  // Byte 18 is where the title starts, so five of its characters remain and there is no NUL. The
  // offset still moves by the full title width.
  cut.resize(18 + 5);
  d = run_view_decoder(decode_column_info, cut, 2);
  EXPECT_EQ(last_value(d.text), "\"Title\"\n");
  EXPECT_EQ(d.offset, 570u);

  // A NUL in the first byte still prints the line, with empty quotes.
  d = run_view_decoder(decode_column_info, column_entry(1, 1, 0, ""), 2);
  EXPECT_EQ(last_value(d.text), "\"\"\n");
}

TEST(ColumnInfo, ALargeHostileRecordRunsToTheEndOfItsData) {
  // 1310 entries of 50 bytes use 65500, leaving 35. After the 18 bytes before the title, 17 title
  // characters remain in the last entry.
  const std::vector<std::uint8_t> data(65535, 0xFF);
  const auto d = run_view_decoder(decode_column_info, data, 1);
  EXPECT_EQ(count_of(d.text, "Left                    65535\n"), 1311u);  // 1310 whole entries and a 35-byte one
  EXPECT_EQ(count_of(d.text, "\n\n"), 1310u);
  EXPECT_EQ(count_of(d.text, "Type                    65535  (Unknown)\n"), 1311u);
  // Byte 0xFF is the character U+00FF, written as UTF-8.
  auto y = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xC3\xBF";
    return s;
  };
  EXPECT_EQ(count_of(d.text, "\"" + y(32) + "\"\n"), 1310u);
  EXPECT_EQ(last_value(d.text), "\"" + y(17) + "\"\n");
  // The last entry counts as a full 50 bytes although 35 are present, because its title line moves
  // the offset by 32. The end therefore lies 15 bytes past the data.
  EXPECT_EQ(d.offset, 520u + 1311u * 50u);
}

// --- Sort Order Info ---------------------------------------------------------

TEST(SortOrder, ZeroIsDescendingAndAnyOtherWordAscending) {
  // The case 0x00, 0x01 is the little-endian word 256 and must be ascending, so testing the low
  // byte alone would fail. Bytes after the first word change nothing.
  static const struct {
    std::vector<std::uint8_t> data;
    const char* text;
  } cases[] = {
      {{0x00, 0x00}, "  520      2        Sort Order              0  (Descending)\n"},
      {{0x01, 0x00}, "  520      2        Sort Order              1  (Ascending)\n"},
      {{0x00, 0x01}, "  520      2        Sort Order              256  (Ascending)\n"},
      {{0xFF, 0xFF, 0x00, 0x00}, "  520      2        Sort Order              65535  (Ascending)\n"},
  };
  for (const auto& c : cases) {
    const auto d = run_view_decoder(decode_sort_order, c.data, 4);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.offset, 522u);
  }
  // One byte is not a whole word, so there is no line and the offset stays.
  const auto d = run_view_decoder(decode_sort_order, {0x01}, 4);
  EXPECT_EQ(d.text, "");
  EXPECT_EQ(d.offset, 520u);
}

// --- Collapsed Row -----------------------------------------------------------

TEST(CollapsedRow, ShowsBytes0To3AsOneLittleEndianMaskTopBitFirst) {
  // Bytes 78 56 34 12 read as 0x12345678, so the digits begin 0001 0010. Bytes 4 to 7 are covered
  // by the offset but not shown: the first case fills them with ones and no digit changes.
  static const struct {
    std::vector<std::uint8_t> data;
    const char* digits;
  } cases[] = {
      {{0x01, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}, "10000000000000000000000000000001"},
      {{0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}, "00010010001101000101011001111000"},
  };
  for (const auto& c : cases) {
    const auto d = run_view_decoder(decode_collapsed_row, c.data, 5);
    EXPECT_EQ(d.text, "  520      8        Collapse Mask (binary)  " + std::string(c.digits) + "\n");
    EXPECT_EQ(d.offset, 528u);
  }
}

TEST(CollapsedRow, TheMaskIsEightBytesWideForTheBoundsRule) {
  // With 4 or 7 bytes the four that would be shown are present, yet nothing prints until all eight
  // are there.
  for (std::uint32_t length : {0u, 1u, 4u, 7u}) {
    const auto d = run_view_decoder(decode_collapsed_row, Bytes().zeros(length), 6);
    EXPECT_EQ(d.text, "") << "length " << length;
    EXPECT_EQ(d.offset, 520u);
  }
}

}  // namespace
}  // namespace kalvero
