/*
 * Feeds hand-built device mode records to decode_device_mode and compares both the printed lines
 * and the running offset that comes back. The cases start from one typical record and patch single
 * words at fixed positions, so the byte layout in device_mode() and the expected lines in
 * kTypicalLines have to stay in step. Calls that pass no start offset expect their first line at
 * 520, so a field's printed offset is 520 plus its position in the record. Besides the typical
 * record, the cases cover sign and width of the numbers, value names, the list of field bits, and
 * data cut short.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/decoders.h"
#include "decode/field.h"
#include "support/decode_support.h"

namespace kalvero {

// The device mode's fixed numeric fields, defined beside the decoder.

namespace {

using test::Bytes;
using test::run_decoder;

// A typical device mode: 68 bytes, then `extra` driver bytes.
std::vector<std::uint8_t> device_mode(std::uint16_t driver_extra = 120, std::size_t extra = 120) {
  // The positions follow from this order: the name fills 0 to 31, the words start at 32, Fields
  // takes the four bytes at 40, and True Type Option ends at 68. Other tests patch positions 40,
  // 46, 56, 58, 60, 62 and 66 directly, so inserting or reordering a call here silently shifts
  // them onto the wrong field. The count in driver_extra and the number of zero bytes in extra are
  // separate, so a record can announce driver bytes it doesn't hold.
  return Bytes()
      .text("Office Printer", 32)
      .u16(0x030A)  // Spec Version
      .u16(0x0100)  // Driver Version
      .u16(68)      // Size
      .u16(driver_extra)
      .u32(0x0713)  // Fields: Orient|Size|Scale|Cop|Src|Qual
      .u16(1)       // Orientation
      .u16(9)       // Paper Size
      .u16(2970)    // Paper Length
      .u16(2100)    // Paper Width
      .u16(100)     // Scale
      .u16(1)       // Copies
      .u16(7)       // Default Source
      .u16(300)     // Print Quality
      .u16(1)       // Color
      .u16(1)       // Duplex
      .u16(300)     // Y Resolution
      .u16(2)       // True Type Option
      .zeros(extra);
}

// Stores the low byte first, so 0x7FFF becomes FF 7F. The position isn't checked: pos + 1 must lie
// inside the vector, which is never grown here.
void put16(std::vector<std::uint8_t>& d, std::size_t pos, std::uint16_t v) {
  d[pos] = static_cast<std::uint8_t>(v);
  d[pos + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Low half first, which together with put16 gives little-endian order: 0x1003 is stored as 03 10
// 00 00.
void put32(std::vector<std::uint8_t>& d, std::size_t pos, std::uint32_t v) {
  put16(d, pos, static_cast<std::uint16_t>(v));
  put16(d, pos + 2, static_cast<std::uint16_t>(v >> 16));
}

// The lines for an unchanged device_mode() at running offset 520, in record order. Tests take
// prefixes of this table and pair it by index with kLineEnds, so the Reserved line, which has no
// field of its own in the 68 bytes, must stay last.
const char* const kTypicalLines[] = {
    "  520      32       Device Name             Office Printer\n",
    "  552      2        Spec Version            0x30a\n",
    "  554      2        Driver Version          256\n",
    "  556      2        Size                    68\n",
    "  558      2        Driver Extra            120\n",
    "  560      4        Fields                  1811 (Orient|Size|Scale|Cop|Src|Qual)\n",
    "  564      2        Orientation             1\n",
    "  566      2        Paper Size              9 (A4 210 x 297 mm)\n",
    "  568      2        Paper Length            2970\n",
    "  570      2        Paper Width             2100\n",
    "  572      2        Scale                   100\n",
    "  574      2        Copies                  1\n",
    "  576      2        Default Source          7 (Auto)\n",
    "  578      2        Print Quality           300\n",
    "  580      2        Color                   1 (Monochrome)\n",
    "  582      2        Duplex                  1 (Simplex)\n",
    "  584      2        Y Resolution            300\n",
    "  586      2        True Type Option        2 (Download as Soft Fonts)\n",
    "  588      120      Reserved\n",
};
// Counts 18 field lines plus the Reserved line, so kTypicalLineCount - 1 stands for the record
// without driver bytes.
constexpr std::size_t kTypicalLineCount = std::size(kTypicalLines);

// Joins the first lines of the table. The count must not exceed kTypicalLineCount, since the index
// isn't checked.
std::string join(std::size_t lines) {
  std::string s;
  for (std::size_t i = 0; i < lines; ++i) s += kTypicalLines[i];
  return s;
}

TEST(DeviceMode, PrintsEveryFieldThenTheDriverBytesCount) {
  const auto d = run_decoder(decode_device_mode, device_mode());
  EXPECT_EQ(d.text, join(kTypicalLineCount));
  // The driver bytes move the offset although they only get a single line: 520 + 68 + 120 is 708.
  EXPECT_EQ(d.offset, 520u + 68u + 120u);
}

TEST(DeviceMode, DriverExtraZeroEndsAfterTheTrueTypeOption) {
  const auto d = run_decoder(decode_device_mode, device_mode(0, 0));
  // A zero count gives no Reserved line at all, so the last line is dropped rather than changed to
  // 0.
  std::string expected = join(kTypicalLineCount - 1);
  // The 27 characters are the 24-column description plus the three digits of 120. Replacing them
  // all leaves the newline in place.
  expected.replace(expected.find("Driver Extra            120"), 27, "Driver Extra            0");
  EXPECT_EQ(d.text, expected);
  EXPECT_EQ(d.offset, 520u + 68u);
}

// Unsigned fields stay unsigned at full width, signed ones keep their sign;
// the Reserved count is shown unsigned even though the driver bytes it counts
// are not in the data; a long running offset is printed whole.
TEST(DeviceMode, WidthsAndSignsOfEveryKindOfField) {
  // The same bit pattern is placed in fields of both kinds: 0x8000 must read 32768 as Size but
  // -32768 as Paper Size. Likewise 0xFF9C is -100 in Scale and 0x8001 is -32767 in Y Resolution.
  // The name fills all 32 bytes, so a read past its width would run into the 0xFF bytes of Spec
  // Version.
  auto data = Bytes()
                  .text("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32)  // no NUL
                  .u16(0xFFFF)
                  .u16(0xFFFF)
                  .u16(0x8000)
                  .u16(40000)
                  .u32(0xFFFFFFFF)
                  .u16(0xFFFF)
                  .u16(0x8000)
                  .u16(0x8000)
                  .u16(0x7FFF)
                  .u16(0xFF9C)
                  .u16(0xFFFF)
                  .u16(0xFFFF)
                  .u16(0xFFFF)
                  .u16(0xFFFF)
                  .u16(0xFFFF)
                  .u16(0x8001)
                  .u16(0xFFFF)
                  .take();
  // The start is above 2147483647, so an offset printed as signed 32-bit would come out negative.
  // Its ten digits also overrun the usual offset column, which is why the later columns sit
  // further right in the expected text.
  const auto d = run_decoder(decode_device_mode, data, 4000000000u);
  EXPECT_EQ(d.text,
            "  4000000000  32       Device Name             ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\n"
            "  4000000032  2        Spec Version            0xffff\n"
            "  4000000034  2        Driver Version          65535\n"
            "  4000000036  2        Size                    32768\n"
            "  4000000038  2        Driver Extra            40000\n"
            "  4000000040  4        Fields                  4294967295 "
            "(Orient|Size|Len|Wid|Scale|Cop|Src|Qual|Col|Dup|Y Res|TT Opt)\n"
            "  4000000044  2        Orientation             -1\n"
            "  4000000046  2        Paper Size              -32768\n"
            "  4000000048  2        Paper Length            -32768\n"
            "  4000000050  2        Paper Width             32767\n"
            "  4000000052  2        Scale                   -100\n"
            "  4000000054  2        Copies                  -1\n"
            "  4000000056  2        Default Source          -1\n"
            "  4000000058  2        Print Quality           -1 (Draft Resolution)\n"
            "  4000000060  2        Color                   -1\n"
            "  4000000062  2        Duplex                  -1\n"
            "  4000000064  2        Y Resolution            -32767\n"
            "  4000000066  2        True Type Option        -1\n"
            "  4000000068  40000    Reserved\n");
  // The sum is 4000040068, still below 2^32, so the unsigned offset doesn't wrap.
  EXPECT_EQ(d.offset, 4000000000u + 68u + 40000u);
}

TEST(DeviceMode, DeviceNameStopsAtItsNulOrItsWidth) {
  struct Case {
    std::vector<std::uint8_t> name;  // the first bytes of the record
    const char* shown;
  };
  // In the first case the bytes after the NUL, "junk" and the rest of the old name, must stay
  // hidden. The second shows that an empty name still gets its line. The third has no NUL, so only
  // the field's width can end it.
  const Case cases[] = {
      {Bytes().cstr("Lab").cstr("junk"), "Lab"},
      {Bytes().u8(0).cstr("hidden"), ""},
      {Bytes().text("0123456789abcdef0123456789ABCDEF", 32), "0123456789abcdef0123456789ABCDEF"},
  };
  for (const Case& c : cases) {
    auto data = device_mode(0, 0);
    // Overwrites just the head of the name field. A name longer than 32 bytes would spill into
    // Spec Version.
    std::copy(c.name.begin(), c.name.end(), data.begin());
    const auto d = run_decoder(decode_device_mode, data);
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(d.text.substr(0, d.text.find('\n') + 1),
              std::string("  520      32       Device Name             ") + c.shown + "\n");
    // However short the shown name is, the next field stays at 520 + 32, because the name counts
    // with its full width.
    EXPECT_NE(d.text.find("\n  552      2        Spec Version"), std::string::npos);
  }
}

TEST(DeviceMode, FieldListNamesTheSetBitsInTableOrder) {
  struct Case {
    std::uint32_t mask;
    const char* rest;  // the Fields line after its description
  };
  // The first mask, 0x1003, is 0x1000 + 0x0002 + 0x0001, hence Dup, Size and Orient, printed from
  // the lowest bit up. 0x7F1F sets exactly the twelve labelled bits. With no labelled bit set the
  // parentheses vanish, but the space after the number stays, as in "0 " for an empty mask.
  static const Case cases[] = {
      {0x1003, "4099 (Orient|Size|Dup)\n"},
      {0, "0 \n"},
      {0x0010, "16 (Scale)\n"},
      {0x0004, "4 (Len)\n"},
      {0x0008, "8 (Wid)\n"},
      {0x0100, "256 (Cop)\n"},
      {0x0200, "512 (Src)\n"},
      {0x0400, "1024 (Qual)\n"},
      {0x0800, "2048 (Col)\n"},
      {0x2000, "8192 (Y Res)\n"},
      {0x4000, "16384 (TT Opt)\n"},
      {0x7F1F, "32543 (Orient|Size|Len|Wid|Scale|Cop|Src|Qual|Col|Dup|Y Res|TT Opt)\n"},
      // Bits without a label: 0x0020 to 0x0080, 0x8000, bits 16 to 31.
      {0xFFFF80E0, "4294934752 \n"},
      {0x80008001, "2147516417 (Orient)\n"},
  };
  for (const Case& c : cases) {
    auto data = device_mode(0, 0);
    put32(data, 40, c.mask);
    const auto d = run_decoder(decode_device_mode, data);
    // The newline in front and the one ending c.rest pin the whole line, so an extra label or a
    // missing trailing space fails the search.
    const std::string line = std::string("\n  560      4        Fields                  ") + c.rest;
    EXPECT_NE(d.text.find(line), std::string::npos) << "mask " << c.mask << "\n" << d.text;
  }
}

// The position counts from the start of the record, so the line's offset must be 520 + pos: 46
// gives 566. The value is the raw 16-bit pattern, which means a negative number is written in
// two's complement, such as 0xFFFC for -4.
struct AnnotationCase {
  std::uint16_t pos;
  std::uint16_t value;
  const char* line;  // the field's whole line at running offset 520
};

// Values sit on both sides of the limits between named and unnamed ranges, for example 50 and 51
// for Paper Size. Print Quality -1 isn't listed here; its name is checked in
// WidthsAndSignsOfEveryKindOfField. The two escaped bytes in size 22 are the UTF-8 form of the
// three-quarters sign, expected in the output byte for byte.
const AnnotationCase kAnnotationCases[] = {
    // Paper size: names 1 to 41, nothing for 0, 42 to 50 and negatives,
    // user defined above 50 (compared as signed).
    {46, 1, "  566      2        Paper Size              1 (Letter 8 1/2 x 11 in)\n"},
    {46, 9, "  566      2        Paper Size              9 (A4 210 x 297 mm)\n"},
    {46, 22, "  566      2        Paper Size              22 (Envelope #12 4 \xC2\xBE x 11)\n"},
    {46, 29, "  566      2        Paper Size              29 (Envelope C3  324 x 458 mm)\n"},
    {46, 41, "  566      2        Paper Size              41 (German Legal Fanfold 8 1/2 x 13 in)\n"},
    {46, 0, "  566      2        Paper Size              0\n"},
    {46, 42, "  566      2        Paper Size              42\n"},
    {46, 50, "  566      2        Paper Size              50\n"},
    {46, 51, "  566      2        Paper Size              51 (User Defined)\n"},
    {46, 256, "  566      2        Paper Size              256 (User Defined)\n"},
    {46, 0x7FFF, "  566      2        Paper Size              32767 (User Defined)\n"},
    {46, 0xFFFF, "  566      2        Paper Size              -1\n"},
    {46, 0x8000, "  566      2        Paper Size              -32768\n"},
    // Paper source: 12 and 13 have no name.
    {56, 1, "  576      2        Default Source          1 (Upper)\n"},
    {56, 6, "  576      2        Default Source          6 (Envelope Manual)\n"},
    {56, 11, "  576      2        Default Source          11 (Large Capacity)\n"},
    {56, 12, "  576      2        Default Source          12\n"},
    {56, 13, "  576      2        Default Source          13\n"},
    {56, 14, "  576      2        Default Source          14 (Cassette)\n"},
    {56, 15, "  576      2        Default Source          15\n"},
    {56, 0, "  576      2        Default Source          0\n"},
    // Print quality: the four negative levels; a resolution has no name.
    {58, 0xFFFC, "  578      2        Print Quality           -4 (High Resolution)\n"},
    {58, 0xFFFD, "  578      2        Print Quality           -3 (Medium Resolution)\n"},
    {58, 0xFFFE, "  578      2        Print Quality           -2 (Low Resolution)\n"},
    {58, 0xFFFB, "  578      2        Print Quality           -5\n"},
    {58, 0, "  578      2        Print Quality           0\n"},
    {58, 300, "  578      2        Print Quality           300\n"},
    {60, 1, "  580      2        Color                   1 (Monochrome)\n"},
    {60, 2, "  580      2        Color                   2 (Color)\n"},
    {60, 0, "  580      2        Color                   0\n"},
    {60, 3, "  580      2        Color                   3\n"},
    // Duplex 3 is the one named in capitals.
    {62, 1, "  582      2        Duplex                  1 (Simplex)\n"},
    {62, 2, "  582      2        Duplex                  2 (Vertical)\n"},
    {62, 3, "  582      2        Duplex                  3 (HORIZONTAL)\n"},
    {62, 0, "  582      2        Duplex                  0\n"},
    {62, 4, "  582      2        Duplex                  4\n"},
    {66, 1, "  586      2        True Type Option        1 (Print as Graphics)\n"},
    {66, 2, "  586      2        True Type Option        2 (Download as Soft Fonts)\n"},
    {66, 3, "  586      2        True Type Option        3 (Substitute Device Fonts)\n"},
    {66, 0, "  586      2        True Type Option        0\n"},
    {66, 4, "  586      2        True Type Option        4\n"},
};

class DeviceModeAnnotation : public testing::TestWithParam<AnnotationCase> {};

TEST_P(DeviceModeAnnotation, NamesTheValue) {
  const AnnotationCase& c = GetParam();
  auto data = device_mode(0, 0);
  put16(data, c.pos, c.value);
  const auto d = run_decoder(decode_device_mode, data);
  // The search can require a newline in front because the Device Name line comes before all the
  // patched fields.
  EXPECT_NE(d.text.find(std::string("\n") + c.line), std::string::npos) << d.text;
  // A value's name affects only the text; the offset still moves by the field sizes alone.
  EXPECT_EQ(d.offset, 520u + 68u);
}

INSTANTIATE_TEST_SUITE_P(Tables, DeviceModeAnnotation, testing::ValuesIn(kAnnotationCases),
                         [](const testing::TestParamInfo<AnnotationCase>& info) {
                           // Test names must be unique and hold no minus sign. The value is
                           // unsigned, so 0xFFFC gives "At58Value65532". Listing the same position
                           // and value twice would produce a duplicate name, which GoogleTest
                           // rejects.
                           return "At" + std::to_string(info.param.pos) + "Value" +
                                  std::to_string(info.param.value);
                         });

// Cut after every length: the lines are the whole record's lines up to the
// first field that no longer fits, and the running offset stops after them.
// The Device Name shows what is left of its text; the Reserved line reads no
// bytes and follows once the 68 bytes are all there.
TEST(DeviceMode, TruncatedDataEndsAtTheFirstFieldThatDoesNotFit) {
  const auto full = device_mode();
  // Entry i is the record position just past the field of kTypicalLines[i], so that line is
  // expected once the data is at least this long. The gap from 40 to 44 is the four-byte Fields
  // value.
  static const std::uint32_t kLineEnds[] = {32, 34, 36, 38, 40, 44, 46, 48, 50, 52,
                                            54, 56, 58, 60, 62, 64, 66, 68};
  for (std::uint32_t length = 0; length <= 68; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    const std::vector<std::uint8_t> cut(full.begin(), full.begin() + length);
    const auto d = run_decoder(decode_device_mode, cut);
    std::string expected;
    std::uint32_t end = 520;
    if (length > 0) {
      // With 5 bytes the name line reads "Offic"; from 14 bytes on the name is complete, since
      // substr stops at the end of the string.
      expected = "  520      32       Device Name             " + std::string("Office Printer").substr(0, length) +
                 "\n";
      // Even a partly present name moves the offset by its full 32 bytes, unlike the later fields,
      // which count only when they fit.
      end = 552;
      // With 43 bytes the loop takes the lines ending at 34, 36, 38 and 40, then stops because
      // Fields needs 44, leaving the offset at 560.
      for (std::size_t i = 1; i < kTypicalLineCount - 1 && kLineEnds[i] <= length; ++i) {
        expected += kTypicalLines[i];
        end = 520 + kLineEnds[i];
      }
      if (length == 68) {
        // The 120 driver bytes are cut off here too, yet their line is expected and the offset
        // goes from 588 to 708.
        expected += kTypicalLines[kTypicalLineCount - 1];
        end += 120;
      }
    }
    EXPECT_EQ(d.text, expected);
    EXPECT_EQ(d.offset, end);
  }
}

// Every value of every annotated field still gives one whole line per field:
// no fallback is missing its newline and no table is read past its end.
TEST(DeviceMode, EveryAnnotatedValueEndsItsLine) {
  static const std::uint16_t kAnnotated[] = {46, 56, 58, 60, 62, 66};
  for (std::uint16_t pos : kAnnotated) {
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
      // Tests all values up to 0x200 and from 0xFE00 on, where small and small negative numbers
      // lie. In between, only values with a low byte of 00 or FF are kept: 0x12FF runs, 0x1234 is
      // skipped. That leaves 1528 decoder runs per field instead of 65536.
      if (v > 0x200 && v < 0xFE00 && (v & 0xFF) != 0 && (v & 0xFF) != 0xFF) continue;
      auto data = device_mode(0, 0);
      put16(data, pos, static_cast<std::uint16_t>(v));
      const auto d = run_decoder(decode_device_mode, data);
      // device_mode(0, 0) has no Reserved line, so the count is 18, one per field. A missing
      // newline would merge two lines and lower it.
      ASSERT_EQ(std::count(d.text.begin(), d.text.end(), '\n'), 18) << "field " << pos << " value " << v;
      // The count above already proves the text isn't empty, so back() is valid here.
      ASSERT_EQ(d.text.back(), '\n');
    }
  }
  // Sets one bit at a time, covering the labelled bits as well as those that leave the list empty.
  for (int bit = 0; bit < 32; ++bit) {
    auto data = device_mode(0, 0);
    put32(data, 40, 1u << bit);
    const auto d = run_decoder(decode_device_mode, data);
    ASSERT_EQ(std::count(d.text.begin(), d.text.end(), '\n'), 18) << "bit " << bit;
  }
}

}  // namespace
}  // namespace kalvero
