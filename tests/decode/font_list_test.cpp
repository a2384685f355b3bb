/*
 * Checks the text that decode_font_list prints for a font list and the running offset it leaves
 * behind. Entries are built byte by byte, either by font_entry or as zeroed buffers with a few
 * bytes set, and pass through run_decoder, whose result carries both the text and the final
 * offset. Some tests compare the complete text, while others use line_at to pick out one field by
 * the offset its line starts with. A table of single values then drives the parameterized test,
 * which covers the names printed beside weights, character sets, precisions, quality, pitch and
 * family.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "decode/field.h"
#include "support/decode_support.h"

namespace kalvero {
// Defined beside the decoder.

namespace {

using test::Bytes;
using test::run_decoder;

// One entry with every numeric field set; the face name is given.
Bytes font_entry(const std::string& face, std::uint8_t pitch_and_family = 0x22) {
  // Five two-byte numbers and eight one-byte numbers take 18 bytes, and the face name takes 32,
  // which makes an entry of 50 bytes. Adding or reordering a call here shifts the position of
  // every field after it.
  Bytes b;
  // The first two values have their top bit set to prove a signed reading: 0xFFF3 is 65523, and
  // 65523 - 65536 = -13.
  b.u16(0xFFF3)           // height -13
      .u16(0x8000)        // width -32768
      .u16(900)           // escapement
      .u16(0xFFFF)        // orientation -1
      .u16(700)           // weight
      .u8(1)              // italic
      .u8(0)              // underline
      .u8(0xFF)           // strikeout, a byte shown unsigned
      .u8(0)              // charset
      .u8(3)              // out precision
      .u8(2)              // clip precision
      .u8(1)              // quality
      .u8(pitch_and_family)
      .text(face, 32);
  return b;
}

// The dump line printed at a running offset, or "" when there is none.
std::string line_at(const std::string& text, unsigned offset) {
  // Rebuilds the start of a dump line, two blanks and the offset padded to seven columns, so the
  // offset must have at most seven digits.
  std::string head = "  " + std::to_string(offset);
  // The padding makes the match exact: without it, offset 8 would also match a line that starts
  // with offset 80.
  head.resize(9, ' ');
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // Text after the last newline is not a whole line, so it is never returned.
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end + 1 - at);
    // The first match wins, and the returned line keeps its newline, which is why expected lines
    // end in one.
    if (line.rfind(head, 0) == 0) return line;
    at = end + 1;
  }
  return "";
}

TEST(FontList, OneEntryPrintsItsFourteenLines) {
  const auto d = run_decoder(decode_font_list, font_entry("Arial"), 520);
  EXPECT_EQ(d.text,
            "  520      2        Font Height             -13\n"
            "  522      2        Font Width              -32768\n"
            "  524      2        Font Escapement         900\n"
            "  526      2        Font Orientation        -1\n"
            "  528      2        Font Weight             700  (Bold)\n"
            "  530      1        Font Italic             1\n"
            "  531      1        Font Underline          0\n"
            "  532      1        Font StrikeOut          255\n"
            "  533      1        Font CharSet            0  (ANSI)\n"
            "  534      1        Font OutPrecision       3  (Stroke)\n"
            "  535      1        Font ClipPrecision      2  (Stroke)\n"
            "  536      1        Font Quality            1  (Draft)\n"
            "  537      1        Font Pitch And Family   34 (Variable & Swiss)\n"
            "  538      32       Font Face Name          Arial\n");
  // The offset moves on by the entry's full 50 bytes, 520 + 50, although the face name fills only
  // part of its field.
  EXPECT_EQ(d.offset, 570u);
}

TEST(FontList, LaterEntriesFollowABlankLineFiftyBytesOnAndTheTailIsIgnored) {
  const std::vector<std::uint8_t> first = font_entry("Arial");
  const std::vector<std::uint8_t> second = font_entry("Courier New", 0x31);
  // Pitch and family differ from the first entry's, so printing the first entry twice would not
  // pass.
  std::vector<std::uint8_t> all = first;
  all.insert(all.end(), second.begin(), second.end());
  all.insert(all.end(), 20, 0x41);  // 120 bytes: the last 20 are no entry

  const auto d = run_decoder(decode_font_list, all, 520);
  // Each entry is decoded alone at the offset it has in the list, so the expected text is the two
  // single dumps joined by one empty line. There is none before the first entry or after the last.
  EXPECT_EQ(d.text, run_decoder(decode_font_list, first, 520).text + "\n" +
                        run_decoder(decode_font_list, second, 570).text);
  EXPECT_EQ(line_at(d.text, 570), "  570      2        Font Height             -13\n");
  // Two entries of 50 bytes give 520 + 100; the 20 bytes of the tail do not move the offset.
  EXPECT_EQ(d.offset, 620u);
}

TEST(FontList, NoWholeEntryPrintsNothing) {
  // 49 is the edge case, one byte short of an entry. Even the fields that would fit are not
  // printed, and the offset stays where it was.
  for (std::size_t n : {0u, 1u, 49u}) {
    const auto d = run_decoder(decode_font_list, std::vector<std::uint8_t>(n, 0x7F), 520);
    EXPECT_EQ(d.text, "") << n;
    EXPECT_EQ(d.offset, 520u) << n;
  }
}

TEST(FontList, FaceNameStopsAtItsNulOrItsThirtyTwoBytes) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> field;  // the 32 bytes at position 18
    const char* shown;
  };
  // The first name fills its field, so only the width can end it; the second has letters after its
  // NUL that must not show.
  const Case cases[] = {
      {"full width, no NUL", std::vector<std::uint8_t>(32, 'W'), "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
      {"bytes after the NUL", {'S', 'y', 'm', 0, 'X', 'X'}, "Sym"},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) {
    // Room for two entries, so that there is a byte right behind the first face name. Names
    // shorter than 32 bytes are followed by the zeros already there.
    std::vector<std::uint8_t> data(100, 0);
    std::copy(c.field.begin(), c.field.end(), data.begin() + 18);
    data[50] = 'Z';  // the next entry's first byte would show if the name ran on
    const auto d = run_decoder(decode_font_list, data, 0);
    EXPECT_EQ(line_at(d.text, 18), std::string("  18       32       Font Face Name          ") + c.shown + "\n")
        << c.name;
  }
}

// The line of one field of an entry whose other bytes are zero.
struct AnnotationCase {
  const char* name;
  std::uint32_t pos;   // field position in the entry
  std::uint16_t value; // written as one byte for 1-byte fields
  const char* line;    // the whole expected line, entry at offset 0
};

// Each case runs as a test of its own, so a failure names the value concerned.
class FontAnnotation : public ::testing::TestWithParam<AnnotationCase> {};

TEST_P(FontAnnotation, NamesTheValue) {
  const AnnotationCase& c = GetParam();
  std::vector<std::uint8_t> data(50, 0);
  // Keeps the low byte only, which is the whole value for every field but the weight.
  data[c.pos] = static_cast<std::uint8_t>(c.value);
  // The weight at position 8 has two bytes, low byte first: 700 is 0x02BC, stored as 0xBC and then
  // 0x02.
  if (c.pos == 8) data[9] = static_cast<std::uint8_t>(c.value >> 8);
  // Decoding starts at offset 0, so a field's position in the entry is also the offset on its
  // line.
  EXPECT_EQ(line_at(run_decoder(decode_font_list, data, 0).text, c.pos), c.line);
}

// Unmatched values differ by field: a weight such as 450 gets no name at all, while the other
// fields print an unknown marker, in capitals for the character set. Clip precision is matched as
// a whole value, so 48, which is 16 + 32, is unknown. Pitch comes from the low bits and family
// from the high four: 0x22 is 34, Variable and Swiss. That line has one blank before its bracket,
// the others two.
const AnnotationCase kAnnotationCases[] = {
    {"Weight0", 8, 0, "  8        2        Font Weight             0  (Don't Care)\n"},
    {"Weight100", 8, 100, "  8        2        Font Weight             100  (Thin)\n"},
    {"Weight200", 8, 200, "  8        2        Font Weight             200  (Extra Light)\n"},
    {"Weight300", 8, 300, "  8        2        Font Weight             300  (Light)\n"},
    {"Weight400", 8, 400, "  8        2        Font Weight             400  (Normal)\n"},
    {"Weight500", 8, 500, "  8        2        Font Weight             500  (Medium)\n"},
    {"Weight600", 8, 600, "  8        2        Font Weight             600  (Semi Bold)\n"},
    {"Weight700", 8, 700, "  8        2        Font Weight             700  (Bold)\n"},
    {"Weight800", 8, 800, "  8        2        Font Weight             800  (Extra Bold)\n"},
    {"Weight900", 8, 900, "  8        2        Font Weight             900  (Heavy)\n"},
    {"Weight450", 8, 450, "  8        2        Font Weight             450\n"},
    {"Weight1000", 8, 1000, "  8        2        Font Weight             1000\n"},
    {"Weight65535Unsigned", 8, 65535, "  8        2        Font Weight             65535\n"},
    {"CharSetAnsi", 13, 0, "  13       1        Font CharSet            0  (ANSI)\n"},
    {"CharSetDefault", 13, 1, "  13       1        Font CharSet            1  (DEFAULT)\n"},
    {"CharSetSymbol", 13, 2, "  13       1        Font CharSet            2  (SYMBOL)\n"},
    {"CharSetShiftJis", 13, 128, "  13       1        Font CharSet            128  (SHIFTJIS)\n"},
    {"CharSetHangeul", 13, 129, "  13       1        Font CharSet            129  (HANGEUL)\n"},
    {"CharSetBig5", 13, 136, "  13       1        Font CharSet            136  (CHINESE BIG 5)\n"},
    {"CharSetOem", 13, 255, "  13       1        Font CharSet            255  (OEM)\n"},
    {"CharSetUnknownInCapitals", 13, 3, "  13       1        Font CharSet            3  (UNKNOWN)\n"},
    {"OutDefault", 14, 0, "  14       1        Font OutPrecision       0  (Default)\n"},
    {"OutString", 14, 1, "  14       1        Font OutPrecision       1  (String)\n"},
    {"OutCharacter", 14, 2, "  14       1        Font OutPrecision       2  (Character)\n"},
    {"OutStroke", 14, 3, "  14       1        Font OutPrecision       3  (Stroke)\n"},
    {"OutTrueType", 14, 4, "  14       1        Font OutPrecision       4  (True Type)\n"},
    {"OutDevice", 14, 5, "  14       1        Font OutPrecision       5  (Device)\n"},
    {"OutRaster", 14, 6, "  14       1        Font OutPrecision       6  (Raster)\n"},
    {"OutTrueTypeOnly", 14, 7, "  14       1        Font OutPrecision       7  (True Type Only)\n"},
    {"OutUnknown", 14, 8, "  14       1        Font OutPrecision       8  (Unknown)\n"},
    {"ClipDefault", 15, 0, "  15       1        Font ClipPrecision      0  (Default)\n"},
    {"ClipCharacter", 15, 1, "  15       1        Font ClipPrecision      1  (Character)\n"},
    {"ClipStroke", 15, 2, "  15       1        Font ClipPrecision      2  (Stroke)\n"},
    {"ClipMask", 15, 15, "  15       1        Font ClipPrecision      15  (Mask)\n"},
    {"ClipLhAngles", 15, 16, "  15       1        Font ClipPrecision      16  (LH Angles)\n"},
    {"ClipTrueTypeAlways", 15, 32, "  15       1        Font ClipPrecision      32  (True Type Always)\n"},
    {"ClipEmbedded", 15, 128, "  15       1        Font ClipPrecision      128  (Embedded)\n"},
    {"ClipCombinationUnknown", 15, 48, "  15       1        Font ClipPrecision      48  (Unknown)\n"},
    {"QualityDefault", 16, 0, "  16       1        Font Quality            0  (Default)\n"},
    {"QualityDraft", 16, 1, "  16       1        Font Quality            1  (Draft)\n"},
    {"QualityProof", 16, 2, "  16       1        Font Quality            2  (Proof)\n"},
    {"QualityUnknown", 16, 3, "  16       1        Font Quality            3  (Unknown)\n"},
    {"PitchDefaultFamilyDontCare", 17, 0x00, "  17       1        Font Pitch And Family   0 (Default & Don't Care)\n"},
    {"PitchFixedFamilyRoman", 17, 0x11, "  17       1        Font Pitch And Family   17 (Fixed & Roman)\n"},
    {"PitchVariableFamilySwiss", 17, 0x22, "  17       1        Font Pitch And Family   34 (Variable & Swiss)\n"},
    {"PitchUnknownFamilyDontCare", 17, 0x03,
     "  17       1        Font Pitch And Family   3 (Unknown & Don't Care)\n"},
    {"FamilyModern", 17, 0x30, "  17       1        Font Pitch And Family   48 (Default & Modern)\n"},
    {"FamilyScript", 17, 0x40, "  17       1        Font Pitch And Family   64 (Default & Script)\n"},
    {"FamilyDecorative", 17, 0x50, "  17       1        Font Pitch And Family   80 (Default & Decorative)\n"},
    {"FamilyUnknown", 17, 0x60, "  17       1        Font Pitch And Family   96 (Default & Unknown)\n"},
    {"BothUnknown", 17, 0xFF, "  17       1        Font Pitch And Family   255 (Unknown & Unknown)\n"},
};

// The case name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Tables, FontAnnotation, ::testing::ValuesIn(kAnnotationCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvero
