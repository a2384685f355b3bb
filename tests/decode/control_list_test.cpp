#include "decode/control_list.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "decode/decoders.h"
#include "report/text_style.h"
#include "support/decode_support.h"

namespace kalvero {
namespace {

using test::Bytes;
using test::run_decoder;

// One 8-byte control entry; the reserved bytes are set so that reading them
// by mistake shows.
Bytes& entry(Bytes& b, std::uint8_t control_class, std::uint16_t id, std::uint8_t text_length,
             std::uint16_t last) {
  return b.u8(control_class).u8(0xEE).u16(id).u8(text_length).u8(0xEE).u16(last);
}

std::string control_name(std::uint16_t id) {
  StringSink sink;
  {
    Output out(&sink);
    Note note;
    name_control(id, note);
    // The room before the name is the Control ID row's.
    const TextStyle& style = text_style(kControlEntryRows[1].style);
    TextPrinter::write_name(out, note, name_gap(style, id), style.keeps_room);
    out.put('\n');
  }
  return sink.text;
}

struct ListCase {
  const char* name;
  std::vector<std::uint8_t> data;
  std::uint32_t start;
  std::string expected;
  std::uint32_t end;  // the running offset after the decoder
};

// Three controls of which only the second has text.
std::vector<std::uint8_t> three_controls() {
  Bytes b;
  b.u16(24);
  entry(b, 0x80, 1, 0, 1);
  entry(b, 0xAB, 57, 5, 0);
  entry(b, 0x80, 288, 0, 0xFFFF);
  return b.cstr("hello");
}

const char* const kThreeControlsText =
    "  520      2        Record Length           24\n"
    "\n"
    "  522      1        Control Class           80  (Standard Class)\n"
    "  524      2        Control ID              1   (OK)\n"
    "  526      1        Length of extended data 0\n"
    "  528      2        Data                    1\n"
    "\n"
    "  530      1        Control Class           ab  (User Defined Class)\n"
    "  532      2        Control ID              57\n"
    "  534      1        Length of extended data 5\n"
    "  536      2        Offset to Data          0\n"
    "\n"
    "  538      1        Control Class           80  (Standard Class)\n"
    "  540      2        Control ID              288 (Phone Prefix Name)\n"
    "  542      1        Length of extended data 0\n"
    "  544      2        Data                    65535\n"
    "\n"
    "  546      5        Data                    hello\n";

const char* const kOneEntryLines =
    "  520      2        Record Length           -32768\n"
    "\n"
    "  522      1        Control Class           80  (Standard Class)\n"
    "  524      2        Control ID              2   (CANCEL)\n"
    "  526      1        Length of extended data 0\n"
    "  528      2        Data                    7\n";

const char* const kOneTextEntryLines =
    "  520      2        Record Length           8\n"
    "\n"
    "  522      1        Control Class           81  (User Defined Class)\n"
    "  524      2        Control ID              300 (Admin Tools Backup Days)\n"
    "  526      1        Length of extended data 2\n";

std::vector<std::uint8_t> one_text_entry(std::uint16_t text_offset, const std::string& area) {
  Bytes b;
  b.u16(8);
  entry(b, 0x81, 300, 2, text_offset);
  for (char c : area) b.u8(static_cast<std::uint8_t>(c));
  return b;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> v, std::size_t n) {
  v.resize(n);
  return v;
}

const ListCase kListCases[] = {
    {"ThreeControlsOnlyTheSecondHasText", three_controls(), 520, kThreeControlsText, 546},
    {"NoData", {}, 520, "", 520},
    {"OneByteOfRecordLength", {24}, 520, "", 520},
    {"RecordLengthBelowOneEntry", Bytes().u16(7).zeros(8), 520,
     "  520      2        Record Length           7\n\n", 522},
    // 12 / 8 is one entry, so the extended data area starts at data offset 10;
    // a text-class control with no text length still has text.
    {"RecordLength12", [] {
       Bytes b;
       b.u16(12);
       entry(b, 0x81, 164, 0, 0);
       return b.cstr("ab").take();
     }(),
     400,
     "  400      2        Record Length           12\n"
     "\n"
     "  402      1        Control Class           81  (User Defined Class)\n"
     "  404      2        Control ID              164 (Path Browse)\n"
     "  406      1        Length of extended data 0\n"
     "  408      2        Offset to Data          0\n"
     "\n"
     "  410      0        Data                    ab\n",
     410},
    // Record Length is shown signed, counted unsigned: 0x8000 is 4096 entries,
    // of which the data holds one. No blank line follows the last entry shown.
    {"CountFarPastTheData", [] {
       Bytes b;
       b.u16(0x8000);
       entry(b, 0x80, 2, 0, 7);
       return b.take();
     }(),
     520, kOneEntryLines, 530},
    // The second entry's class fits, its ID does not: the blank line and the
    // class line are shown, then nothing more, not even the second pass.
    {"EntryCutInsideItsId", [] {
       Bytes b;
       b.u16(0x10);
       entry(b, 0x80, 2, 0, 7);
       return b.u8(0x81).u8(0).u8(1).take();
     }(),
     520,
     "  520      2        Record Length           16\n"
     "\n"
     "  522      1        Control Class           80  (Standard Class)\n"
     "  524      2        Control ID              2   (CANCEL)\n"
     "  526      1        Length of extended data 0\n"
     "  528      2        Data                    7\n"
     "\n"
     "  530      1        Control Class           81  (User Defined Class)\n",
     532},
    // The data ends where the next entry would start: no blank line for it.
    {"DataEndsOnAnEntryBoundary", cut(three_controls(), 10), 520,
     "  520      2        Record Length           24\n"
     "\n"
     "  522      1        Control Class           80  (Standard Class)\n"
     "  524      2        Control ID              1   (OK)\n"
     "  526      1        Length of extended data 0\n"
     "  528      2        Data                    1\n",
     530},
    // The text is not cut to its length byte; it ends at its NUL. Its offset
    // counts from the start of the extended data area.
    {"TextRunsToItsNulNotItsLength", one_text_entry(3, std::string("xyzabcdef\0q", 11)), 520,
     std::string(kOneTextEntryLines) +
     "  528      2        Offset to Data          3\n"
     "\n"
     "  533      2        Data                    abcdef\n",
     530},
    {"TextWithoutNulEndsWithTheData", one_text_entry(1, "-tail"), 520,
     std::string(kOneTextEntryLines) +
     "  528      2        Offset to Data          1\n"
     "\n"
     "  531      2        Data                    tail\n",
     530},
    // A text starting at the end of the data ends the output, blank line
    // included.
    {"TextStartsAtTheEndOfTheData", one_text_entry(2, "ab"), 520,
     std::string(kOneTextEntryLines) +
     "  528      2        Offset to Data          2\n",
     530},
    // 10 + 65526 is 65536: cut to 16 bits it would point at the record's first
    // byte. It lies past the data.
    {"TextPositionIsNotCutTo16Bits", one_text_entry(65526, std::string("ab\0", 3)), 520,
     std::string(kOneTextEntryLines) +
     "  528      2        Offset to Data          65526\n",
     530},
    // Texts come in entry order, one blank line before the first: the first
    // entry's text (given by its length alone) lies after the third entry's
    // (given by its class alone); the fourth entry's text starts past the data.
    {"TextsInEntryOrderUntilOneLiesPastTheData", [] {
       Bytes b;
       b.u16(32);
       entry(b, 0x01, 103, 3, 4);
       entry(b, 0x80, 0, 0, 9);
       entry(b, 0x81, 306, 0, 0);
       entry(b, 0x80, 65535, 1, 200);
       return b.cstr("one").cstr("two").take();
     }(),
     1000,
     "  1000     2        Record Length           32\n"
     "\n"
     "  1002     1        Control Class           1  (User Defined Class)\n"
     "  1004     2        Control ID              103 (General Maximized)\n"
     "  1006     1        Length of extended data 3\n"
     "  1008     2        Offset to Data          4\n"
     "\n"
     "  1010     1        Control Class           80  (Standard Class)\n"
     "  1012     2        Control ID              0\n"
     "  1014     1        Length of extended data 0\n"
     "  1016     2        Data                    9\n"
     "\n"
     "  1018     1        Control Class           81  (User Defined Class)\n"
     "  1020     2        Control ID              306\n"
     "  1022     1        Length of extended data 0\n"
     "  1024     2        Offset to Data          0\n"
     "\n"
     "  1026     1        Control Class           80  (Standard Class)\n"
     "  1028     2        Control ID              65535\n"
     "  1030     1        Length of extended data 1\n"
     "  1032     2        Offset to Data          200\n"
     "\n"
     "  1038     3        Data                    two\n"
     "  1034     0        Data                    one\n",
     1034},
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ControlList : public testing::TestWithParam<ListCase> {};

TEST_P(ControlList, PrintsTheRecord) {
  const ListCase& c = GetParam();
  const auto d = run_decoder(decode_control_list, c.data, c.start);
  EXPECT_EQ(d.text, c.expected);
  EXPECT_EQ(d.offset, c.end);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlList, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// Cut anywhere before its text, the record prints a line-by-line prefix of
// the whole dump, never less for more data.
TEST(ControlListBounds, EveryCutBeforeTheTextsPrintsAPrefix) {
  const auto whole = three_controls();
  const std::string full = run_decoder(decode_control_list, whole).text;
  std::size_t shown = 0;
  for (std::size_t n = 0; n <= 26; ++n) {
    const std::string text = run_decoder(decode_control_list, cut(whole, n)).text;
    ASSERT_EQ(full.compare(0, text.size(), text), 0) << "cut at " << n;
    ASSERT_TRUE(text.empty() || text.back() == '\n') << "cut at " << n;
    ASSERT_GE(text.size(), shown) << "cut at " << n;
    shown = text.size();
  }
  EXPECT_EQ(shown, full.size() - std::string("\n  546      5        Data                    hello\n").size());
}

// The largest count on a record of the largest size: every entry of the table
// lies in the data, each text offset points past it.
TEST(ControlListBounds, LargestCountIsBoundedByTheData) {
  Bytes b;
  b.u16(0xFFFF);
  for (int i = 0; i < 8191; ++i) entry(b, 0x81, 1, 0xFF, 0xFFFF);
  b.zeros(65535 - b.size());
  const auto d = run_decoder(decode_control_list, b, 0);
  EXPECT_EQ(d.offset, 2u + 8u * 8191u);
  EXPECT_TRUE(d.text.ends_with("  65528    2        Offset to Data          65535\n"));
}

struct NameCase {
  std::uint16_t id;
  const char* text;
};

const NameCase kNameCases[] = {
    {1, "   (OK)\n"},
    {2, "   (CANCEL)\n"},
    {0, "\n"},
    {3, "\n"},
    {57, "\n"},
    {99, "\n"},
    {100, " (General Save Desktop)\n"},
    {111, " (General General Options Help)\n"},
    {112, " (Message Reply To Sender)\n"},
    {131, " (Message Message Log)\n"},
    {139, " (Message Shift Click)\n"},
    {144, " (Folder Don't Empty MLog)\n"},
    {151, " (Folder Help)\n"},
    {152, "\n"},
    {155, " (Prepare Help)\n"},
    {165, " (Path Path Help)\n"},
    {169, " (General Bubble Help)\n"},
    {170, " (Message Ambiguity)\n"},
    {171, "\n"},
    {192, " (Config Help)\n"},
    {223, " (Notify Help)\n"},
    {233, "\n"},
    {234, " (Password Verify)\n"},
    {238, " (Password Verify Text)\n"},
    {258, " (Font Help)\n"},
    {274, " (Spell Language Used)\n"},
    {284, " (Rle Log Text 2)\n"},
    {287, " (Rule Log Path)\n"},
    {290, " (Phone Prefix Calling Card #)\n"},
    {295, " (Phone Prefix New)\n"},
    {300, " (Admin Tools Backup Days)\n"},
    {305, " (Admin Tools Optimize Edit)\n"},
    {306, "\n"},
    {0x8000, "\n"},
    {0xFFFF, "\n"},
};

TEST(ControlNames, NamedAndUnnamedIds) {
  for (const NameCase& c : kNameCases) EXPECT_EQ(control_name(c.id), c.text) << "id " << c.id;
}

// 132 IDs have names, all between 1 and 305, each " (<label>)\n" but for OK
// and CANCEL's three blanks.
TEST(ControlNames, ExactlyTheListedIdsAreNamed) {
  int named = 0;
  for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
    const std::string text = control_name(static_cast<std::uint16_t>(id));
    if (text == "\n") continue;
    ++named;
    EXPECT_GE(id, 1u);
    EXPECT_LE(id, 305u);
    const std::string lead = id <= 2 ? "   (" : " (";
    EXPECT_EQ(text.compare(0, lead.size(), lead), 0) << text;
    EXPECT_GT(text.size(), lead.size() + 2) << text;
    EXPECT_EQ(text.substr(text.size() - 2), ")\n") << text;
    EXPECT_EQ(text.find_first_of("()\n", lead.size()), text.size() - 2) << text;
  }
  EXPECT_EQ(named, 132);
}

TEST(ControlListLayout, RowsSitAtTheirPlacesInTheEntry) {
  // Class, reserved, ID, text length, reserved, then the last word.
  EXPECT_EQ(kControlEntryRows[0].pos, 0u);
  EXPECT_EQ(kControlEntryRows[1].pos, 2u);
  EXPECT_EQ(kControlEntryRows[2].pos, 4u);
  EXPECT_EQ(kControlDataRow.pos + kControlDataRow.size, kControlEntrySize);
  EXPECT_EQ(kControlOffsetToDataRow.pos + kControlOffsetToDataRow.size, kControlEntrySize);
}

}  // namespace
}  // namespace kalvero
