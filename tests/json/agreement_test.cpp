// The JSON full dump says what the text full dump says: record by record,
// every dump line of the text (offset, length, description and value) is the
// field of the document at the same place, over the example file, every fuzz
// seed and a record whose texts hold every byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/driver.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/memory_fs.h"

namespace kalvero::test {
namespace {

const char* const kPath = "/mem/dorvel.cfg";

std::string run(MemoryFileSystem& fs, std::vector<const char*> args) {
  args.insert(args.begin(), "kalvero");
  args.push_back(kPath);
  StringSink out, err;
  run_program(static_cast<int>(args.size()), args.data(), fs, out, err);
  return out.text;
}

// A dump line as the text shows it: the columns, and what follows the
// description's column (empty for a block shown without a value).
struct DumpLine {
  std::uint64_t offset = 0, length = 0;
  std::string rest;  // the description and the value, from the description's column on
};

bool read_number(const std::string& line, std::size_t& at, std::uint64_t& n) {
  const std::size_t start = at;
  n = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') n = n * 10 + static_cast<unsigned>(line[at++] - '0');
  return at > start;
}

bool is_dump_line(const std::string& line) {
  return line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] >= '0' && line[2] <= '9';
}

// "  <offset, 7 wide>  <length, 6 wide>   <description>..."; a wider number
// pushes the columns after it.
DumpLine dump_line(const std::string& line) {
  DumpLine d;
  std::size_t p = 2;
  read_number(line, p, d.offset);
  p = std::max<std::size_t>(p, 2 + 7) + 2;
  const std::size_t length_at = p;
  read_number(line, p, d.length);
  p = std::max<std::size_t>(p, length_at + 6) + 3;
  d.rest = p <= line.size() ? line.substr(p) : "";
  return d;
}

// The lines of each record's header and data blocks: those between
// "HEADER RECORD" or "DATA RECORD" and the next rule.
std::vector<std::vector<std::string>> text_records(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  bool in_block = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = text.substr(at, eol - at);
    at = eol + 1;
    if (line == "HEADER RECORD") {
      records.emplace_back();
      in_block = true;
    } else if (line == "DATA RECORD") {
      in_block = true;
    } else if (line.rfind("=====", 0) == 0) {
      in_block = false;
    } else if (in_block) {
      records.back().push_back(line);
    }
  }
  return records;
}

// The characters of bytes 0x80 .. 0x9F, written out again here so that the
// printer's table is checked against an independent copy.
std::string from_windows_1252(const std::string& bytes) {
  static const unsigned high[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                    0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    const unsigned c = b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string hex(std::uint64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v));
  return b;
}

bool starts_with(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// The ways a dump line can show a number: decimal, hexadecimal with or
// without "0x", or every bit of its width (16 or 32 of them).
bool shows_number(const std::string& value, std::int64_t n) {
  const std::string word = value.substr(0, value.find(' '));
  const auto u = static_cast<std::uint64_t>(n);
  const bool binary = (word.size() == 16 || word.size() == 32) && word.find_first_not_of("01") == std::string::npos;
  return word == std::to_string(n) || word == hex(u) || word == "0x" + hex(u) ||
         (binary && std::strtoull(word.c_str(), nullptr, 2) == u);
}

// Why the text line and the field differ, or "" when they agree.
std::string disagreement(const DumpLine& line, const Json& field) {
  if (field.value("offset", ~0ull) != line.offset) return "offset";
  if (field.value("length", ~0ull) != line.length) return "length";
  const std::string name = field.value("name", "");
  const std::string rest = from_windows_1252(line.rest);
  const Json& value = field["value"];
  if (value.is_null()) return rest == name ? "" : "description of a block without a value";
  // The description fills 24 columns, or more when it is longer.
  const std::size_t column = std::max<std::size_t>(24, name.size());
  std::size_t lead = 0;
  while (lead < rest.size() && rest[lead] == ' ') ++lead;
  if (rest.compare(lead, name.size(), name) != 0) return "description";
  std::string shown = rest.size() > column ? rest.substr(column) : "";
  if (field.contains("note")) {
    const std::string note = "(" + field["note"].get<std::string>() + ")";
    if (shown.size() < note.size() || shown.compare(shown.size() - note.size(), note.size(), note) != 0) {
      return "note";
    }
  }
  if (value.is_string()) {
    // A line break in a text ends the dump line there.
    std::string text = value.get<std::string>();
    const bool broken = text.find('\n') != std::string::npos;
    text = text.substr(0, text.find('\n'));
    return starts_with(shown, text) || starts_with(shown, "\"" + text + (broken ? "" : "\"")) ? "" : "text";
  }
  if (!value.is_number_integer()) return "value is neither number, text nor null";
  const std::int64_t n = value.get<std::int64_t>();
  if (field.contains("text")) {
    // A date or a time: the dump shows its words (and a date its number).
    if (!starts_with(shown, field["text"].get<std::string>())) return "date or time";
    if (shown.find("(0x") != std::string::npos && shown.find("(0x" + hex(static_cast<std::uint32_t>(n)) + ")") == std::string::npos) {
      return "date number";
    }
    return "";
  }
  return shows_number(shown, n) ? "" : "number";
}

// The fields of a record, its header's first, groups opened up, in order.
void flatten(const Json& fields, std::vector<const Json*>& out) {
  for (const Json& f : fields) {
    if (f.contains("group")) {
      flatten(f["fields"], out);
    } else {
      out.push_back(&f);
    }
  }
}

// Compares the text and the JSON full dump of `bytes`; reports each
// difference as a test failure naming `what`.
void expect_agreement(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  MemoryFileSystem fs;
  fs.files[kPath] = bytes;
  const std::string text = run(fs, {"/s"});
  const std::string doc = run(fs, {"/j", "/s"});
  ASSERT_EQ(json_document_problem(doc), "") << what;
  const Json j = Json::parse(doc);
  const std::vector<std::vector<std::string>> lines = text_records(text);
  const Json records = j.value("records", Json::array());
  ASSERT_EQ(records.size(), lines.size()) << what << ": records";
  for (std::size_t r = 0; r < lines.size(); ++r) {
    std::vector<const Json*> fields;
    flatten(records[r]["header"], fields);
    flatten(records[r]["fields"], fields);
    // Each field is the next dump line; lines between them explain a value,
    // or go on with a text that holds a line break.
    std::size_t k = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      while (k < lines[r].size() && !is_dump_line(lines[r][k])) ++k;
      ASSERT_LT(k, lines[r].size()) << what << ", record " << r << ": no dump line for " << fields[i]->dump();
      const DumpLine line = dump_line(lines[r][k]);
      EXPECT_EQ(disagreement(line, *fields[i]), "")
          << what << ", record " << r << ", field " << i << ": \"" << line.rest << "\" against " << fields[i]->dump();
      ++k;
      const Json& value = (*fields[i])["value"];
      if (value.is_string()) {
        const std::string v = value.get<std::string>();
        k += static_cast<std::size_t>(std::count(v.begin(), v.end(), '\n'));
      }
    }
    for (; k < lines[r].size(); ++k) {
      EXPECT_FALSE(is_dump_line(lines[r][k])) << what << ", record " << r << ": no field for \"" << lines[r][k] << "\"";
    }
  }
}

TEST(JsonAgreesWithText, ExampleFile) {
  expect_agreement(read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg"), "example");
}

TEST(JsonAgreesWithText, EveryFuzzSeed) {
  TempDir dir;
  const std::string seeds = (dir.path() / "seeds").string();
  ASSERT_EQ(std::system((std::string("'") + KALVERO_MAKE_SEEDS + "' '" + seeds + "'").c_str()), 0);
  std::size_t count = 0;
  for (const auto& e : std::filesystem::directory_iterator(seeds)) {
    expect_agreement(read_file(e.path().string()), e.path().filename().string());
    ++count;
  }
  EXPECT_GT(count, 50u);
}

// Texts with every byte but NUL, quotes and backslashes among them: a font
// face name, and control texts after a control list.
TEST(JsonAgreesWithText, TextsOfEveryByte) {
  std::vector<std::uint8_t> font(50 * 8, 0);
  for (std::size_t e = 0; e < 8; ++e) {
    for (std::size_t i = 0; i < 31; ++i) font[e * 50 + 18 + i] = static_cast<std::uint8_t>(1 + e * 31 + i);
  }
  std::vector<std::uint8_t> any(300);
  for (std::size_t i = 0; i < any.size(); ++i) any[i] = static_cast<std::uint8_t>(i * 37 + 1);
  Fixture f;
  f.record({.table = 0, .slot = 0, .data = font});
  f.record({.table = 0, .slot = 1, .data = any});
  f.record({.table = 1, .slot = 3, .data = any});
  expect_agreement(f.build(), "texts of every byte");
}

}  // namespace
}  // namespace kalvero::test
