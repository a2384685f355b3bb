// Everything the program writes is UTF-8: its own names as much as the texts
// of the file it converts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json_doc.h"
#include "support/report_text.h"
#include "support/utf8.h"

namespace kalvero::test {
namespace {

// The check the sweep and the fuzz targets make of every output.
TEST(Utf8, FindsTheFirstByteOfNoWellFormedSequence) {
  constexpr std::size_t kNone = std::string_view::npos;
  const struct {
    std::string text;
    std::size_t bad;
  } cases[] = {
      {"", kNone},
      {"plain\n\f", kNone},
      {"4 \xC2\xBE x 11", kNone},               // the three-quarter sign
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", kNone},  // three and four bytes
      {"\xF4\x8F\xBF\xBF", kNone},              // U+10FFFF
      {"4 \xBE x 11", 2},                       // a Windows-1252 byte
      {"ab\xC2", 2},                            // cut short
      {"\xC2 ", 0},                             // no continuation
      {"\x80", 0},                              // a continuation alone
      {"\xC0\xAF", 0},                          // overlong
      {"\xE0\x9F\xBF", 0},                      // overlong
      {"\xED\xA0\x80", 0},                      // a surrogate
      {"\xF4\x90\x80\x80", 0},                  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_bad_utf8(c.text), c.bad) << testing::PrintToString(c.text);
    // In pieces, split anywhere: the same answer.
    for (std::size_t a = 0; a <= c.text.size(); ++a) {
      for (std::size_t b = a; b <= c.text.size(); ++b) {
        Utf8Check check;
        check.feed(std::string_view(c.text).substr(0, a));
        check.feed(std::string_view(c.text).substr(a, b - a));
        check.feed(std::string_view(c.text).substr(b));
        EXPECT_EQ(check.valid(), c.bad == kNone) << testing::PrintToString(c.text) << " split at " << a << ", " << b;
      }
    }
  }
}

// The paper size "Envelope #12 4 3/4 x 11" names its fraction with the
// three-quarter sign: in the text and in the document, as UTF-8.
TEST(Utf8, TheProgramsOwnNamesAreUtf8) {
  std::vector<std::uint8_t> device_mode(68, 0);
  device_mode[36] = 68;  // Size
  device_mode[46] = 22;  // Paper Size
  Fixture f;
  f.record({.table = 0, .slot = 1, .data = device_mode});
  FixtureFile file(f.build());
  const std::string sign = "\xC2\xBE";
  const std::string name = "Envelope #12 4 " + sign + " x 11";

  const RunResult text = file.run({"/s"});
  EXPECT_NE(text.out.find("  Paper Size              22 (" + name + ")\n"), std::string::npos) << text.out;
  EXPECT_TRUE(valid_utf8(text.out)) << "at byte " << first_bad_utf8(text.out);

  const RunResult doc = file.run({"/j", "/s"});
  EXPECT_TRUE(valid_utf8(doc.out)) << "at byte " << first_bad_utf8(doc.out);
  ASSERT_EQ(json_document_problem(doc.out), "");
  const Json parsed = Json::parse(doc.out);
  bool found = false;
  for (const Json& field : parsed["records"][0]["fields"]) {
    if (field.value("name", "") != "Paper Size") continue;
    EXPECT_EQ(field["note"], name);
    found = true;
  }
  EXPECT_TRUE(found) << doc.out;
}

}  // namespace
}  // namespace kalvero::test
