// The pieces of the JSON output: the writer's commas and escapes, the reading
// of the file's texts as Windows-1252, the repair of paths that are no UTF-8,
// and the names the README promises scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/json_printer.h"
#include "report/json_writer.h"
#include "support/json_doc.h"
#include "support/json_syntax.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

template <typename Write>
std::string written(Write write) {
  StringSink sink;
  {
    Output out(&sink);
    JsonWriter w(out);
    write(w);
    out.close();
  }
  return sink.text;
}

TEST(JsonWriter, NestsWithCommasInTheRightPlaces) {
  const std::string s = written([](JsonWriter& w) {
    const JsonWriter::Object document(w);
    w.key<"a">();
    {
      const JsonWriter::Array a(w);
      { const JsonWriter::Object empty(w); }
      w.number(std::int64_t{-9223372036854775807 - 1});
      w.number(std::uint64_t{18446744073709551615u});
      { const JsonWriter::Array empty(w); }
      w.null();
      w.boolean(false);
    }
    w.key<"b">();
    w.hex(std::vector<std::uint8_t>{0x00, 0x9f, 0xff});
    w.key<"c">();
    w.plain("x y");
  });
  EXPECT_EQ(s, R"({"a":[{},-9223372036854775808,18446744073709551615,[],null,false],"b":"009fff","c":"x y"})");
  EXPECT_TRUE(Json::accept(s));
}

// `levels` arrays, one in another, each with its number before the next.
void nest(JsonWriter& w, unsigned levels) {
  if (levels == 0) return;
  const JsonWriter::Array level(w);
  w.number(std::uint32_t{levels});
  nest(w, levels - 1);
}

// Every level the writer has keeps its commas, the last one too; opening one
// level more, in any way an object or array opens, is a fault that throws,
// not a document with commas lost. So is closing what is not open.
TEST(JsonWriter, NestingPastItsLevelsThrows) {
  std::string deepest;
  for (unsigned i = JsonWriter::kMaxDepth; i > 0; --i) deepest += "[" + std::to_string(i) + ",";
  deepest.back() = ']';
  deepest += std::string(JsonWriter::kMaxDepth - 1, ']');
  const std::string s = written([](JsonWriter& w) { nest(w, JsonWriter::kMaxDepth); });
  EXPECT_EQ(s, deepest);
  EXPECT_TRUE(Json::accept(s));

  using Opener = void (*)(JsonWriter&);
  const Opener openers[] = {
      [](JsonWriter& w) { const JsonWriter::Array a(w); },
      [](JsonWriter& w) { const JsonWriter::Object o(w); },
      [](JsonWriter& w) { const JsonWriter::Object o(w, R"({"group":"Pane","index":)"); },
      [](JsonWriter& w) { w.field_head(0, 4, "Width"); },
      [](JsonWriter& w) { w.number_field_head(0, 4, "Width", 7); },
      [](JsonWriter& w) { w.text_field_head(0, 4, "Name", "abc"); },
  };
  for (const Opener open_one_more : openers) {
    written([&](JsonWriter& w) {
      const auto too_deep = [&](unsigned levels, auto& self) -> void {
        if (levels == 0) return open_one_more(w);
        const JsonWriter::Array level(w);
        self(levels - 1, self);
      };
      EXPECT_THROW(too_deep(JsonWriter::kMaxDepth, too_deep), std::logic_error);
      // Below the last level the same opening is fine.
      EXPECT_NO_THROW(too_deep(JsonWriter::kMaxDepth - 1, too_deep));
    });
  }
  written([](JsonWriter& w) { EXPECT_THROW(w.field_tail({}, "", {}), std::logic_error); });
}

// Every character below 0x20, the quote and the backslash are escaped; the
// string reads back as it was.
TEST(JsonWriter, EscapesWhatAStringCannotHold) {
  std::string all;
  for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
  all += "\xE2\x82\xAC end";
  const std::string s = written([&](JsonWriter& w) { w.string(all); });
  EXPECT_EQ(Json::parse(s).get<std::string>(), all);
  EXPECT_EQ(written([](JsonWriter& w) { w.string("a\"b\\c\nd\x01\x1f"); }), R"("a\"b\\c\nd\u0001\u001f")");
}

TEST(JsonText, Windows1252AsUtf8) {
  const struct {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"A~\x7f", "A~\x7f"},
      {"\x80", "\xE2\x82\xAC"},         // euro sign
      {"\x81", "\xC2\x81"},             // one of the five without a letter: its C1 control
      {"\x8d\x8f\x90\x9d", "\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"\x8a", "\xC5\xA0"},             // S with caron
      {"\x99", "\xE2\x84\xA2"},         // trade mark sign
      {"\x9f", "\xC5\xB8"},             // Y with diaeresis
      {"\xa0\xe9\xff", "\xC2\xA0\xC3\xA9\xC3\xBF"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_windows_1252(out, c.bytes);
    EXPECT_EQ(out, c.utf8) << c.bytes;
  }
  // Every byte is one character.
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  std::string out;
  append_windows_1252(out, every);
  const std::string doc = written([&](JsonWriter& w) { w.string(out); });
  ASSERT_TRUE(Json::accept(doc));
  // Bytes that start a character, not those that go on with one.
  const auto characters = std::count_if(out.begin(), out.end(), [](char c) { return (c & 0xC0) != 0x80; });
  EXPECT_EQ(characters, 255);
}

TEST(JsonText, InvalidUtf8IsReplacedByteForByte) {
  const char* const r = "\xEF\xBF\xBD";
  const struct {
    std::string bytes;
    std::string repaired;
  } cases[] = {
      {"plain/caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80", "plain/caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80"},
      {"caf\xE9.cfg", std::string("caf") + r + ".cfg"},       // a Latin-1 byte
      {"\x80", r},                                             // a lone continuation byte
      {"\xC0\xAF", std::string(r) + r},                        // an overlong slash
      {"\xED\xA0\x80", std::string(r) + r + r},                // a surrogate
      {"\xF4\x90\x80\x80", std::string(r) + r + r + r},        // past U+10FFFF
      {"\xE2\x82", std::string(r) + r},                        // cut short at the end
      {"\xE2\x82x", std::string(r) + r + "x"},                 // cut short before another
      {"\xFF\xFE", std::string(r) + r},
  };
  for (const auto& c : cases) {
    std::string out;
    append_utf8_repaired(out, c.bytes);
    EXPECT_EQ(out, c.repaired) << c.bytes;
  }
}

// The sweep's one-pass check says what nlohmann's parser says: of a list of
// tricky texts, and of every prefix of a real document.
TEST(JsonSyntaxCheck, AgreesWithTheParser) {
  const std::string cases[] = {
      "{}", "[]", "0", "-0", "01", "-", "1.", "1.5e", "1.5e+3", "1E-2", "true", "tru", "nul", "null ", " [1, 2 ]",
      "[1,]", "[,1]", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{1:2}", "\"\\u12\"", "\"\\u12g4\"", "\"\\x\"",
      "\"\\/\"", "\"a\tb\"", "\"\xC3\xA9\"", "\"\xC3\"", "\"\xED\xA0\x80\"", "\"\xF0\x9F\x98\x80\"", "[1]]",
      "[[[[]]]]", "\"", "",
  };
  for (const std::string& c : cases) EXPECT_EQ(JsonSyntax::valid(c), Json::accept(c)) << c;
  const std::string doc = run_in_process({"/j", "/c", KALVERO_SOURCE_DIR "/examples/dorvel.cfg"}).out;
  ASSERT_TRUE(JsonSyntax::valid(doc));
  for (std::size_t n = 0; n + 1 < doc.size(); ++n) EXPECT_FALSE(JsonSyntax::valid(doc.substr(0, n))) << n;
}

// Scripts match on the problem codes: the README lists every one.
TEST(JsonText, TheReadmeListsEveryProblemCode) {
  const std::string readme = read_text_file(KALVERO_SOURCE_DIR "/README.md");
  for (std::size_t i = 0; i < kProblemCodeCount; ++i) {
    const std::string code = problem_text(static_cast<ProblemCode>(i)).code;
    EXPECT_NE(readme.find("`" + code + "`"), std::string::npos) << code;
  }
}

}  // namespace
}  // namespace kalvero::test
