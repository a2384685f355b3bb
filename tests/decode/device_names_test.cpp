/*
 * Checks how decode_device_names prints four 16-bit words and then up to three texts that the
 * first three words point to. Those words are positions from the start of the record, while the
 * offsets printed for the texts come from a running count that starts after the words and grows by
 * each shown text's length. The tests build records with device_names() and compare text and final
 * offset, covering absent, empty, unterminated, misplaced and very long texts as well as records
 * cut inside the words.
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

using test::Bytes;
using test::run_decoder;

// The four words, then the given text bytes from position 8 on.
std::vector<std::uint8_t> device_names(std::uint16_t driver, std::uint16_t device, std::uint16_t output,
                                       std::uint16_t is_default, const std::string& texts) {
  // The texts are appended byte by byte from a std::string, so embedded NULs survive as long as
  // the caller gives the string its length.
  Bytes b;
  b.u16(driver).u16(device).u16(output).u16(is_default);
  for (char c : texts) b.u8(static_cast<std::uint8_t>(c));
  return b;
}

// "HPPCL\0LaserJet 4M\0LPT1:\0": the texts at positions 8, 14 and 26.
const std::string kThreeTexts("HPPCL\0LaserJet 4M\0LPT1:\0", 24);

TEST(DeviceNames, TextsFollowTheWordsAtOffsetsGrowingByTheirLengths) {
  // The printed offsets leave out the NULs: Device is shown at 528 + 5 = 533 although its text
  // begins at position 14, which would be 534. The end, 549, is likewise below the 552 where the
  // data stops.
  const auto d = run_decoder(decode_device_names, device_names(8, 14, 26, 1, kThreeTexts), 520);
  EXPECT_EQ(d.text,
            "  520      2        Driver Offset           8\n"
            "  522      2        Device Offset           14\n"
            "  524      2        Output Offset           26\n"
            "  526      2        Default                 1 (Default Printer)\n"
            "  528      5        Driver                  HPPCL\n"
            "  533      11       Device                  LaserJet 4M\n"
            "  544      5        Output                  LPT1:\n");
  EXPECT_EQ(d.offset, 549u);
}

TEST(DeviceNames, OnlyTheValueOneIsTheDefaultPrinter) {
  // 0x0101 has a low byte of 1, so comparing just one byte would wrongly name it. The zero text
  // offsets keep text lines out of the output.
  for (std::uint16_t v : {0, 2, 3, 0x0101, 0xFFFF}) {
    const auto d = run_decoder(decode_device_names, device_names(0, 0, 0, v, ""), 520);
    EXPECT_EQ(d.text,
              "  520      2        Driver Offset           0\n"
              "  522      2        Device Offset           0\n"
              "  524      2        Output Offset           0\n"
              "  526      2        Default                 " +
                  std::to_string(v) + "\n")
        << v;
    EXPECT_EQ(d.offset, 528u);
  }
}

TEST(DeviceNames, AMissingTextIsLeftOutAndDoesNotMoveTheOffset) {
  // A text offset of 0 means no text. The Device bytes are still in the data, but Output follows
  // directly at 533.
  const auto d = run_decoder(decode_device_names, device_names(8, 0, 26, 0, kThreeTexts), 520);
  EXPECT_EQ(d.text.substr(d.text.find("  528")),
            "  528      5        Driver                  HPPCL\n"
            "  533      5        Output                  LPT1:\n");
  EXPECT_EQ(d.offset, 538u);
}

TEST(DeviceNames, AnEmptyTextHasLengthZero) {
  // Position 8 holds a NUL, so Driver is present but empty: it gets a line, unlike an offset of 0,
  // and Device is then shown at the same 528.
  const auto d = run_decoder(decode_device_names, device_names(8, 9, 0, 0, std::string("\0LPT1:", 7)), 520);
  EXPECT_EQ(d.text.substr(d.text.find("  528")),
            "  528      0        Driver                  \n"
            "  528      5        Device                  LPT1:\n");
  EXPECT_EQ(d.offset, 533u);
}

TEST(DeviceNames, ShortRecordsStopAtTheFirstWordThatDoesNotFit) {
  const std::vector<std::uint8_t> full = device_names(8, 14, 26, 1, kThreeTexts);
  const std::string lines[] = {
      "  520      2        Driver Offset           8\n",
      "  522      2        Device Offset           14\n",
      "  524      2        Output Offset           26\n",
      "  526      2        Default                 1 (Default Printer)\n",
  };
  // Stops at 8 bytes, where the words are complete but the driver text would start right at the
  // end of the data. An odd length leaves half a word unused: 5 bytes give two lines and offset
  // 524.
  for (std::size_t n = 0; n <= 8; ++n) {
    std::string expected;
    for (std::size_t i = 0; i < n / 2; ++i) expected += lines[i];
    const auto d = run_decoder(decode_device_names, std::vector<std::uint8_t>(full.begin(), full.begin() + n), 520);
    EXPECT_EQ(d.text, expected) << n;
    EXPECT_EQ(d.offset, 520u + 2 * (n / 2)) << n;
  }
}

// Texts end at the end of the data; a text that starts outside the data ends
// the record's lines, so the texts after it are not shown either.
TEST(DeviceNames, TextsNeverReachPastTheData) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    const char* texts;  // the lines after the four word lines
    std::uint32_t end_offset;
  };
  // In the second case the data is 10 bytes long, so position 10 is already outside, and the valid
  // offsets of Device and Output no longer count. In the last one position 6 is the Default word
  // itself, whose value 0x4241 is stored as the bytes "AB".
  const Case cases[] = {
      {"no NUL before the end", device_names(8, 0, 0, 0, "Printer"),
       "  528      7        Driver                  Printer\n", 535},
      {"driver at the end of the data", device_names(10, 8, 8, 0, "AB"), "", 528},
      {"device far past the data", device_names(8, 0xFFFF, 8, 0, std::string("Drv\0", 4)),
       "  528      3        Driver                  Drv\n", 531},
      {"text inside the words", device_names(6, 0, 0, 0x4241, ""),
       "  528      2        Driver                  AB\n", 530},
  };
  for (const Case& c : cases) {
    const auto d = run_decoder(decode_device_names, c.data, 520);
    // Skips to just after the Default line, so only the text lines are compared.
    const auto words_end = d.text.find('\n', d.text.find("Default")) + 1;
    EXPECT_EQ(d.text.substr(words_end), c.texts) << c.name;
    EXPECT_EQ(d.offset, c.end_offset) << c.name;
  }
}

TEST(DeviceNames, TheLengthColumnIsUnsignedForLongTexts) {
  const std::string long_text(40000, 'P');
  const auto d = run_decoder(decode_device_names, device_names(8, 0, 0, 0, long_text), 0);
  // The search finds the text's line by its running offset 8. The Driver Offset value is also 8,
  // but a newline follows it, not a space. A signed 16-bit length would show 40000 as negative.
  EXPECT_EQ(d.text.substr(d.text.find("  8 ")), "  8        40000    Driver                  " + long_text + "\n");
  EXPECT_EQ(d.offset, 8u + 40000u);
}

}  // namespace
}  // namespace kalvero
