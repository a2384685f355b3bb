/*
 * Checks how decode_pane_info prints a header, a list of panes and a list of sliders, and how
 * name_pane_value puts names to special values. Small builders append the header and entries to
 * one byte buffer, and the list offsets passed to the header must agree with where the entries
 * really land. One record is compared word for word and then cut at each length. The layout table
 * reduces each dump to a short summary through blocks, so its cases show which entries were
 * printed rather than their full text. The annotation tests at the end skip the decoder or look at
 * a single byte.
 */
#include "decode/pane_info.h"

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "decode/decoders.h"
#include "report/text_style.h"
#include "support/decode_support.h"

namespace kalvero {
namespace {

using test::Bytes;
using test::run_decoder;

// Appends the eleven header words, 22 bytes, so a list placed directly after them has offset 22.
// Of the fixed words, 0xFFFF and 0xFFFE as minimum extents have names, and 0xFE20 prints as -480.
Bytes& header(Bytes& b, std::uint16_t panes, std::uint16_t sliders, std::uint16_t pane_list,
              std::uint16_t slider_list) {
  return b.u16(4).u16(panes).u16(sliders).u16(pane_list).u16(slider_list).u16(0xFFFF).u16(0xFFFE).u16(640)
      .u16(0xFE20).u16(0xFFFF).u16(7);
}

// Appends one pane entry of fourteen words, 28 bytes. The negative values sit both in fields that
// name them and, as -3 and -5, where the dump shows the bare number.
Bytes& pane(Bytes& b) {
  b.u16(3);
  for (std::uint16_t v : {0xFFFF, 0xFFFE, 100, 0xFFFD, 5, 6, 7, 8, 0xFFFF, 0xFFFE, 0, 1, 0xFFFB}) b.u16(v);
  return b;
}

// Appends one slider entry of 24 bytes: two single bytes, then eleven words. The same 0xFFFF
// prints as -1 in a bounding side and as 65535 in a range, since signedness belongs to the field.
Bytes& slider(Bytes& b, std::uint8_t type = 3, std::uint8_t style = 2) {
  b.u8(type).u8(style);
  for (std::uint16_t v : {0xFFFF, 0xFFFE, 10, 20, 0xFFFF, 0xFFFE, 0xFFFF, 0xFFFE, 0, 3, 0x8000}) b.u16(v);
  return b;
}

// One pane and one slider, the lists back to back after the header.
std::vector<std::uint8_t> one_of_each() {
  Bytes b;
  // The slider list starts at 50: 22 bytes of header and 28 of pane come before it.
  header(b, 1, 1, 22, 50);
  pane(b);
  return slider(b);
}

// The record at file offset 400: its data starts at running offset 420.
const char* const kOneOfEachText =
    "  420      2        Max # of Panes Allowed  4\n"
    "  422      2        Current # of Panes      1\n"
    "  424      2        Current # of Sliders    1\n"
    "  426      2        Offset to pane list     22\n"
    "  428      2        Offset to slider list   50\n"
    "  430      2        Minimum extent - x      -1 (No Limit)\n"
    "  432      2        Minimum extent - y      -2 (Set Limit to Current Position)\n"
    "  434      2        Current extent - x      640\n"
    "  436      2        Current extent - y      -480\n"
    "  438      2        Focus Window Handle     65535\n"
    "  440      2        Focus VLM Handle        7\n"
    "\n"
    "  442      2        Pane Style              3  (Tile to Adjacent Slider)\n"
    "  444      2        Bounding Rect - Left    -1 (No Anchor)\n"
    "  446      2        Bounding Rect - Top     -2 (Anchored to Parent)\n"
    "  448      2        Bounding Rect - Right   100\n"
    "  450      2        Bounding Rect - Bottom  -3\n"
    "  452      2        Anchor Rect - Left      5\n"
    "  454      2        Anchor Rect - Top       6\n"
    "  456      2        Anchor Rect - Right     7\n"
    "  458      2        Anchor Rect - Bottom    8\n"
    "  460      2        Anchor Offset - Left    -1 (No Anchor)\n"
    "  462      2        Anchor Offset - Top     -2 (Anchored to Parent)\n"
    "  464      2        Anchor Offset - Right   0\n"
    "  466      2        Anchor Offset - Bottom  1\n"
    "  468      2        Window Handle of Object -5\n"
    "\n"
    "  470      1        Slider Type             3  (Horizontal Slider)\n"
    "  471      1        Slider Style            2  (Vertical Slider)\n"
    "  472      2        Bounding Rect - Left    -1\n"
    "  474      2        Bounding Rect - Top     -2 (Pane will compute)\n"
    "  476      2        Bounding Rect - Right   10\n"
    "  478      2        Bounding Rect - Bottom  20\n"
    "  480      2        Minimum Range           65535 (No Limit)\n"
    "  482      2        Maximum Range           65534 (Set Limit to Current Position)\n"
    "  484      2        Adjacent Index - Left   -1 (No Adjacent Slider)\n"
    "  486      2        Adjacent Index - Top    -2 (Refresh Parent on Move)\n"
    "  488      2        Adjacent Index - Right  0\n"
    "  490      2        Adjacent Index - Bottom 3\n"
    "  492      2        Default Position        32768\n";

TEST(PaneInfo, HeaderPaneAndSliderLines) {
  const auto d = run_decoder(decode_pane_info, one_of_each(), 420);
  EXPECT_EQ(d.text, kOneOfEachText);
  // 420 plus 22 for the header, 28 for the pane and 24 for the slider. The blank lines between
  // them take no bytes.
  EXPECT_EQ(d.offset, 494u);
}

// Cut anywhere, the record prints a line-by-line prefix of the whole dump,
// never less for more data.
TEST(PaneInfo, EveryCutPrintsAPrefix) {
  const auto whole = one_of_each();
  const std::string full(kOneOfEachText);
  std::size_t shown = 0;
  // The end is included, so the last pass decodes the uncut record and shown must then equal the
  // full dump. The ASSERT forms stop at the first bad cut, before later ones repeat the failure.
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    const std::string text = run_decoder(decode_pane_info, part, 420).text;
    // A text longer than the full dump fails here too, because compare limits itself to the
    // characters full has.
    ASSERT_EQ(full.compare(0, text.size(), text), 0) << "cut at " << n;
    ASSERT_TRUE(text.empty() || text.back() == '\n') << "cut at " << n;
    ASSERT_GE(text.size(), shown) << "cut at " << n;
    shown = text.size();
  }
  EXPECT_EQ(shown, full.size());
}

// The dump as blocks between blank lines, each as the running offset and
// description of its first line and its number of lines:
// "420 Max # of Panes Allowed x11 | 442 Slider Type x13".
std::string blocks(const std::string& text) {
  std::string summary;
  std::size_t lines = 0;
  std::size_t at = 0;
  // Ends the current block by writing its line count. With no lines counted it writes nothing, so
  // an empty dump gives an empty summary.
  auto close = [&] {
    if (lines != 0) summary += " x" + std::to_string(lines);
    lines = 0;
  };
  while (at < text.size()) {
    // Relies on the last line ending in a newline like the others.
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) {
      close();
      // Written even when nothing follows, so a blank line printed without an entry after it shows
      // up as a trailing separator.
      summary += " | ";
      continue;
    }
    // The first line of a block alone supplies its offset and description; the later ones are just
    // counted.
    if (lines++ == 0) {
      const std::string offset = line.substr(2, line.find(' ', 2) - 2);
      // The description column starts at index 20 and is 24 wide. That holds for the three-digit
      // offsets used here; its padding is then trimmed from the right.
      std::string description = line.substr(20, 24);
      description.erase(description.find_last_not_of(' ') + 1);
      summary += offset + " " + description;
    }
  }
  close();
  return summary;
}

// One record and what its dump must come to. The name becomes part of the test name, so it has to
// be unique and made of letters and digits.
struct LayoutCase {
  const char* name;
  std::vector<std::uint8_t> data;
  const char* blocks;
  std::uint32_t end;      // the running offset after the decoder
  const char* contains;   // a line the dump holds, or ""
};

// Builds a header and then applies the parts to the same buffer from left to right, the order a
// comma fold guarantees. The offsets are not worked out from the parts: with filler(8) before a
// pane, the caller must pass 30 as the pane list.
template <typename... Parts>
std::vector<std::uint8_t> record(std::uint16_t panes, std::uint16_t sliders, std::uint16_t pane_list,
                                 std::uint16_t slider_list, Parts... parts) {
  Bytes b;
  header(b, panes, sliders, pane_list, slider_list);
  (parts(b), ...);
  return b;
}

// The wrappers can be called with the buffer alone. The slider function itself could not be passed
// as a part, because default arguments are lost through a function pointer.
auto one_pane = [](Bytes& b) { pane(b); };
auto one_slider = [](Bytes& b) { slider(b); };
// Returns a part that appends n zero bytes, used to put a gap before a list.
auto filler(std::size_t n) {
  return [n](Bytes& b) { b.zeros(n); };
}

// Works on its own copy, so the caller's record is not shortened. A length above the size would
// pad with zeros instead of cutting.
std::vector<std::uint8_t> first_bytes(std::vector<std::uint8_t> v, std::size_t n) {
  v.resize(n);
  return v;
}

// The end offset counts the fields printed, not the bytes skipped. With lists at 30 and 60 it is
// still 420 + 22 + 28 + 24 = 494. A cut at 33 bytes leaves 11 after the header, enough for five
// pane words, so the dump stops at 442 + 10 = 452. A pane that does not fit ends the output,
// sliders included.
const LayoutCase kLayoutCases[] = {
    {"NoPanesNoSliders", record(0, 0, 22, 22, one_pane, one_slider), "420 Max # of Panes Allowed x11", 442, ""},
    {"NoPanesOneSlider", record(0, 1, 22, 22, one_slider),
     "420 Max # of Panes Allowed x11 | 442 Slider Type x13", 466, ""},
    {"TwoPanes", record(2, 0, 22, 0, one_pane, one_pane),
     "420 Max # of Panes Allowed x11 | 442 Pane Style x14 | 470 Pane Style x14", 498, ""},
    // The list offsets say where the entries are read, not where the running
    // offset is: it runs on from the header.
    {"ListsApartFromTheHeader", record(1, 1, 30, 60, filler(8), one_pane, filler(2), one_slider),
     "420 Max # of Panes Allowed x11 | 442 Pane Style x14 | 470 Slider Type x13", 494,
     "  470      1        Slider Type             3  (Horizontal Slider)\n"},
    {"SliderListReadBeforeThePaneList", record(1, 1, 46, 22, one_slider, one_pane),
     "420 Max # of Panes Allowed x11 | 442 Pane Style x14 | 470 Slider Type x13", 494,
     "  442      2        Pane Style              3  (Tile to Adjacent Slider)\n"},
    {"NoData", {}, "", 420, ""},
    {"OneByte", {4}, "", 420, ""},
    {"HeaderCutInsideCurrentExtentY", first_bytes(one_of_each(), 17), "420 Max # of Panes Allowed x8", 436, ""},
    // Counts are shown signed and counted unsigned: 0xFFFF panes, of which
    // the data holds one. The output ends there; the slider never shows.
    {"PaneCountFarPastTheData", record(0xFFFF, 1, 22, 22, one_pane),
     "420 Max # of Panes Allowed x11 | 442 Pane Style x14", 470,
     "  422      2        Current # of Panes      -1\n"},
    {"SliderCountFarPastTheData", record(0, 0xFFFF, 0, 22, one_slider, one_slider),
     "420 Max # of Panes Allowed x11 | 442 Slider Type x13 | 466 Slider Type x13", 490,
     "  424      2        Current # of Sliders    -1\n"},
    {"PaneCutInsideAnchorRectLeft", first_bytes(one_of_each(), 33),
     "420 Max # of Panes Allowed x11 | 442 Pane Style x5", 452, ""},
    {"PaneListPastTheData", record(1, 1, 0xFFFF, 22, one_slider), "420 Max # of Panes Allowed x11", 442, ""},
    {"SliderCutAfterItsType", record(0, 1, 0, 22, [](Bytes& b) { b.u8(2); }),
     "420 Max # of Panes Allowed x11 | 442 Slider Type x1", 443,
     "  442      1        Slider Type             2  (Vertical Slider)\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. Failures then show the case name instead of a dump of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PaneInfoLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(PaneInfoLayout, PrintsTheEntriesTheDataHolds) {
  const LayoutCase& c = GetParam();
  const auto d = run_decoder(decode_pane_info, c.data, 420);
  EXPECT_EQ(blocks(d.text), c.blocks);
  EXPECT_EQ(d.offset, c.end);
  EXPECT_NE(d.text.find(c.contains), std::string::npos) << d.text;
}

// Without this name function the cases would be numbered by their place in the table, and
// inserting one would rename those after it.
INSTANTIATE_TEST_SUITE_P(Cases, PaneInfoLayout, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// A value, the kind it is looked up under, and the text expected after the number, including the
// blanks before the name.
struct AnnotationCase {
  unsigned kind;
  std::uint16_t value;
  const char* text;
};

// Kinds 1, 3 and 4 go by bits, the lowest first: pane style 6 has bits 1 and 2 and takes the name
// of bit 1. Kinds 0, 2, 5 and 6 name exact words, so 0xFFFD stays bare. Kind 4 takes its bits from
// the high byte, which is why 0x0300 has a name and 0x0003 has none.
const AnnotationCase kAnnotationCases[] = {
    {0, 0xFFFF, " (No Limit)\n"},
    {0, 0xFFFE, " (Set Limit to Current Position)\n"},
    {0, 0xFFFD, "\n"},
    {0, 0, "\n"},
    {1, 3, "  (Tile to Adjacent Slider)\n"},
    {1, 6, "  (Anchor to Another Pane)\n"},
    {1, 4, "  (Scalable Pane)\n"},
    {1, 0xFFFF, "  (Tile to Adjacent Slider)\n"},
    {1, 0, "\n"},
    {1, 8, "\n"},
    {2, 0xFFFF, " (No Anchor)\n"},
    {2, 0xFFFE, " (Anchored to Parent)\n"},
    {2, 0xFFFD, "\n"},
    {2, 1, "\n"},
    {3, 3, "  (Horizontal Slider)\n"},
    {3, 2, "  (Vertical Slider)\n"},
    {3, 0, "\n"},
    {3, 4, "\n"},
    {3, 0x0100, "\n"},
    {4, 0x0300, "  (Horizontal Slider)\n"},
    {4, 0x0200, "  (Vertical Slider)\n"},
    {4, 0x0003, "\n"},
    {4, 0x0400, "\n"},
    {5, 0xFFFE, " (Pane will compute)\n"},
    {5, 0xFFFF, "\n"},
    {5, 0, "\n"},
    {6, 0xFFFF, " (No Adjacent Slider)\n"},
    {6, 0xFFFE, " (Refresh Parent on Move)\n"},
    {6, 0, "\n"},
    {7, 0xFFFF, "\n"},
    {255, 0xFFFE, "\n"},
};

// A row whose values each kind names; the room before a name is the row's.
const FieldRow& row_named_by(unsigned kind) {
  // The indices count rows from the top of each table, so adding a row further up means changing
  // them. Slider row 8 comes after type, style, four sides and two ranges.
  switch (kind) {
    case 0:
      return kPaneHeaderRows[5];  // Minimum extent - x
    case 1:
      return kPaneEntryRows[0];  // Pane Style
    case 2:
      return kPaneEntryRows[1];  // Bounding Rect - Left
    case 3:
      return kSliderEntryRows[0];  // Slider Type
    case 4:
      return kSliderEntryRows[1];  // Slider Style
    case 5:
      return kSliderEntryRows[2];  // Bounding Rect - Left
    case 6:
      return kSliderEntryRows[8];  // Adjacent Index - Left
    // Reached by kinds 7 and 255, for which the test expects no name.
    default:
      return kPaneHeaderRows[0];
  }
}

TEST(PaneAnnotations, TextByKindAndValue) {
  for (const AnnotationCase& c : kAnnotationCases) {
    StringSink sink;
    {
      // The enclosing block ends the life of out before sink.text is compared; keep the comparison
      // outside it.
      Output out(&sink);
      // A fresh note for each case, so a name from the case before cannot carry over.
      Note note;
      name_pane_value(c.kind, c.value, note);
      const TextStyle& style = text_style(row_named_by(c.kind).style);
      TextPrinter::write_name(out, note, name_gap(style, c.value), style.keeps_room);
      out.put('\n');
    }
    EXPECT_EQ(sink.text, c.text) << "kind " << c.kind << " value " << c.value;
  }
}

// The Slider Style byte is tested as the high byte of the entry's first word;
// the Slider Type byte below it does not change the answer.
TEST(PaneAnnotations, SliderStyleByteIsTheHighByte) {
  // Bit 0 is tested before bit 1: style 3 is horizontal, while 0xFE, with bit 0 clear, is
  // vertical. The number itself prints unsigned.
  const struct {
    std::uint8_t style;
    const char* line;
  } cases[] = {
      {0, "  443      1        Slider Style            0\n"},
      {1, "  443      1        Slider Style            1  (Horizontal Slider)\n"},
      {2, "  443      1        Slider Style            2  (Vertical Slider)\n"},
      {3, "  443      1        Slider Style            3  (Horizontal Slider)\n"},
      {4, "  443      1        Slider Style            4\n"},
      {0xFE, "  443      1        Slider Style            254  (Vertical Slider)\n"},
  };
  for (const auto& c : cases) {
    Bytes b;
    header(b, 0, 1, 0, 22);
    // Type 3 has both named bits set. If the low byte were tested by mistake, style 0 would get a
    // name and its case would fail.
    slider(b, 0x03, c.style);
    const std::string text = run_decoder(decode_pane_info, b, 420).text;
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kalvero
