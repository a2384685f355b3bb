/*
 * Checks the decoders that print a single line: MEID, date, time, user name and post office path.
 * A table of bytes, expected line and end offset drives the main test, and separate tests cover
 * records too short to print, text longer than its stated width, and characters that need
 * escaping. Numbers need all four of their bytes, while a text needs just one and may lack its
 * NUL.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "decode/field.h"
#include "support/decode_support.h"

namespace kalvero {
// Defined beside the decoder.

namespace {

using test::PlainDecoder;
using test::run_decoder;

// One decoder call and its whole outcome. The name is also the test name suffix, so it must be
// unique and hold no spaces.
struct ScalarCase {
  const char* name;
  PlainDecoder decode;
  std::vector<std::uint8_t> data;
  const char* line;
  std::uint32_t end_offset;  // the running offset afterwards, started at 520
};

class ScalarLine : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarLine, PrintsOneLine) {
  const ScalarCase& c = GetParam();
  const auto d = run_decoder(c.decode, c.data, 520);
  EXPECT_EQ(d.text, c.line);
  EXPECT_EQ(d.offset, c.end_offset);
}

// Multi-byte values are little-endian: 0x39, 0x30 is 0x3039, or 12345. A date is stored as day,
// month and signed years from 1900, so year byte 0xC8 is -56 and gives 1844; the hex shows all
// four bytes. A time is stored as seconds, minutes, hour. Hours above 12 lose twelve, hour 0 stays
// 00, and -1 prints as -13 with PM. For texts the offset moves by the stated width, 127 or 255,
// however few bytes there are.
const ScalarCase kScalarCases[] = {
    {"MeidPositive", decode_meid, {0x39, 0x30, 0, 0}, "  520      4        MEID                    12345\n", 524},
    {"MeidAllOnesIsMinusOne", decode_meid, {0xFF, 0xFF, 0xFF, 0xFF},
     "  520      4        MEID                    -1\n", 524},
    {"MeidLowest", decode_meid, {0, 0, 0, 0x80}, "  520      4        MEID                    -2147483648\n", 524},
    {"MeidIgnoresBytesAfterIt", decode_meid, {1, 0, 0, 0, 9}, "  520      4        MEID                    1\n", 524},

    {"DateMonthDayYear", decode_date, {7, 10, 96, 0},
     "  520      4        Date                    10/7/1996   (0x600a07)\n", 524},
    {"DateAllZero", decode_date, {0, 0, 0, 0}, "  520      4        Date                    0/0/1900   (0x0)\n", 524},
    {"DateYear2000", decode_date, {1, 1, 100, 0}, "  520      4        Date                    1/1/2000   (0x640101)\n",
     524},
    {"DateNegativeYearByte", decode_date, {1, 1, 0xC8, 0},
     "  520      4        Date                    1/1/1844   (0xc80101)\n", 524},
    {"DateSignedDayAndMonthFourthByteInHex", decode_date, {0xFF, 0x80, 0x7F, 0xAB},
     "  520      4        Date                    -128/-1/2027   (0xab7f80ff)\n", 524},

    {"TimeMidnight", decode_time, {9, 5, 0, 0}, "  520      4        Time                    00:05:09AM\n", 524},
    {"TimeEleven", decode_time, {9, 5, 11, 0}, "  520      4        Time                    11:05:09AM\n", 524},
    {"TimeNoon", decode_time, {9, 5, 12, 0}, "  520      4        Time                    12:05:09PM\n", 524},
    {"TimeThirteen", decode_time, {9, 5, 13, 0}, "  520      4        Time                    01:05:09PM\n", 524},
    {"TimeTwentyThree", decode_time, {9, 5, 23, 0}, "  520      4        Time                    11:05:09PM\n", 524},
    {"TimeNegativeHourIsAfternoon", decode_time, {9, 5, 0xFF, 0},
     "  520      4        Time                    -13:05:09PM\n", 524},
    {"TimeNegativeMinutesAndSeconds", decode_time, {0x80, 0xFF, 1, 0x77},
     "  520      4        Time                    01:-1:-128AM\n", 524},

    {"UserName", decode_user_name, {'A', 'n', 'n', 0, 'X'}, "  520      127      User Name               Ann\n", 647},
    {"UserNameWithoutNul", decode_user_name, {'B', 'o', 'b'}, "  520      127      User Name               Bob\n", 647},
    {"UserNameEmpty", decode_user_name, {0}, "  520      127      User Name               \n", 647},
    {"PostOfficePath", decode_post_office_path, {'\\', '\\', 'p', 'o', 0},
     "  520      255      Post Office Path        \\\\po\n", 775},
    {"PostOfficePathWithoutNul", decode_post_office_path, {'C', ':'},
     "  520      255      Post Office Path        C:\n", 775},
};

INSTANTIATE_TEST_SUITE_P(Values, ScalarLine, ::testing::ValuesIn(kScalarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A date or time takes four bytes and an MEID four; with fewer, or with no
// text at all, nothing is printed and the running offset stays.
TEST(Scalars, RecordsTooShortForTheirValuePrintNothing) {
  // For the two texts the limit is 0, because one byte is enough for a line: a lone NUL prints an
  // empty name.
  const struct {
    const char* name;
    PlainDecoder decode;
    std::size_t longest_short;  // the largest length that prints nothing
  } cases[] = {
      {"meid", decode_meid, 3},
      {"date", decode_date, 3},
      {"time", decode_time, 3},
      {"user name", decode_user_name, 0},
      {"post office path", decode_post_office_path, 0},
  };
  for (const auto& c : cases) {
    for (std::size_t n = 0; n <= c.longest_short; ++n) {
      // The fill byte is not zero, so a short record that was padded and decoded anyway would
      // print a visible value.
      const auto d = run_decoder(c.decode, std::vector<std::uint8_t>(n, 0x31), 520);
      EXPECT_EQ(d.text, "") << c.name << " " << n;
      EXPECT_EQ(d.offset, 520u) << c.name << " " << n;
    }
  }
}

TEST(Scalars, ALongTextWithoutNulRunsToTheEndOfTheData) {
  const std::string name(300, 'n');
  const auto d = run_decoder(decode_user_name, std::vector<std::uint8_t>(name.begin(), name.end()), 520);
  // The 127 in the width column is fixed and does not cut the text: all 300 characters appear.
  EXPECT_EQ(d.text, "  520      127      User Name               " + name + "\n");
}

// No byte of a text can reach the terminal as a control: Windows-1252 goes
// out as UTF-8, controls in caret notation, undefined bytes as <xx>.
TEST(Scalars, TextsFromTheFileAreShownPrintably) {
  // Caret notation adds 0x40 to a control: 0x1B becomes ^ and [, and the second [ in the first
  // case comes from the data. 0x7F is written ^?. The five bytes in angle brackets are those
  // Windows-1252 leaves undefined, while 0x80 is the euro sign, three bytes in UTF-8.
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* shown;
  } cases[] = {
      {{'A', 0x1B, '[', '2', 'J'}, "A^[[2J"},
      {{0x09, 0x01, 0x1F, 0x7F}, "^I^A^_^?"},
      {{'J', 'o', 's', 0xE9}, "Jos\xC3\xA9"},
      {{0x80, 0x9F, 0xA0, 0xFF}, "\xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xBF"},
      {{0x81, 0x8D, 0x8F, 0x90, 0x9D}, "<81><8d><8f><90><9d>"},
      {{'~', ' ', '!'}, "~ !"},
  };
  for (const auto& c : cases) {
    // The table is const, so the closing NUL goes onto a copy.
    std::vector<std::uint8_t> data = c.bytes;
    data.push_back(0);
    EXPECT_EQ(run_decoder(decode_user_name, data, 520).text,
              std::string("  520      127      User Name               ") + c.shown + "\n")
        << c.shown;
  }
}

}  // namespace
}  // namespace kalvero
