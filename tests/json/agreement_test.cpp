// The JSON full dump says what the text full dump says: record by record,
// every dump line of the text (offset, length, description and value) is the
// field of the document at the same place, over the example file, every fuzz
// seed and a record whose texts hold every byte. The findings of /c agree
// the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/driver.h"
#include "report/printer.h"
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
// "HEADER RECORD" or "DATA RECORD" and the next rule; for a record that lies
// past the end of the file, the line that says so.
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
    } else if (line.rfind("  *** The record at offset ", 0) == 0) {
      records.push_back({line});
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
std::string hex(std::uint64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v));
  return b;
}

// A text of the document as the text report shows it: control characters
// in caret notation and the five characters that stand for the bytes the
// code page leaves undefined as <xx>; everything else as it is.
std::string shown_as_text(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    n = std::min(n, utf8.size() - i);
    std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (c < 0x20 || c == 0x7F) {
      out += '^';
      out += static_cast<char>(c ^ 0x40);
    } else if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) {
      out += "<" + hex(c) + ">";
    } else {
      out.append(utf8, i, n);
    }
    i += n;
  }
  return out;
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
  const std::string& rest = line.rest;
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
    const std::string text = shown_as_text(value.get<std::string>());
    return starts_with(shown, text) || starts_with(shown, "\"" + text + "\"") ? "" : "text";
  }
  if (!value.is_number_integer()) return "value is neither number, text nor null";
  const std::int64_t n = value.get<std::int64_t>();
  // A number is read from the first of its bytes, little-endian: its low
  // bits are those bytes (so a value shown in hexadecimal cannot pass for
  // the same digits read as decimal).
  const std::string raw = field.value("raw", "");
  const std::size_t width = std::min<std::size_t>(raw.size() / 2, 4);
  std::uint64_t bytes = 0;
  for (std::size_t i = width; i-- > 0;) bytes = bytes << 8 | std::stoul(raw.substr(2 * i, 2), nullptr, 16);
  const std::uint64_t mask = width >= 4 ? 0xFFFFFFFFull : (1ull << (8 * width)) - 1;
  if ((static_cast<std::uint64_t>(n) & mask) != bytes) return "number against its bytes";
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
    if (records[r].contains("file_ends")) {
      // Lies past the end: no header and no fields, and where the file ends.
      EXPECT_FALSE(records[r].contains("header") || records[r].contains("fields")) << what << ", record " << r;
      EXPECT_EQ(records[r]["past_end"], true) << what << ", record " << r;
      const std::string said = "  *** The record at offset " + std::to_string(records[r]["offset"].get<std::uint64_t>()) +
                               " lies past the end of the file at " +
                               std::to_string(records[r]["file_ends"].get<std::uint64_t>()) + ". ***";
      EXPECT_EQ(lines[r], std::vector<std::string>{said}) << what << ", record " << r;
      continue;
    }
    EXPECT_FALSE(!lines[r].empty() && lines[r][0].rfind("  *** The record at offset ", 0) == 0)
        << what << ", record " << r << ": the text says it lies past the end";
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
    }
    for (; k < lines[r].size(); ++k) {
      EXPECT_FALSE(is_dump_line(lines[r][k])) << what << ", record " << r << ": no field for \"" << lines[r][k] << "\"";
    }
  }
}

// The fuzz seeds: small files of every record type and of every kind of
// damage, made once by the seed generator.
const std::vector<std::filesystem::path>& seeds() {
  static TempDir dir;
  static const std::vector<std::filesystem::path> files = [] {
    const std::string where = (dir.path() / "seeds").string();
    std::vector<std::filesystem::path> found;
    const std::string example = KALVERO_SOURCE_DIR "/examples/dorvel.cfg";
    if (std::system((std::string("'") + KALVERO_MAKE_SEEDS + "' '" + where + "' '" + example + "'").c_str()) != 0) {
      return found;
    }
    for (const auto& e : std::filesystem::directory_iterator(where)) {
      // The same files behind a byte that picks a fuzz run add nothing here.
      if (e.path().filename().string().find("-pick") == std::string::npos) found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }();
  return files;
}

// Each problem line of the text is the problem of the document at the same
// place: "  <offset, 7 wide>  <structure>: <message>", with its table and
// slot, its code, and the numbers found and expected in its message.
// Returns the codes found.
std::set<std::string> expect_check_agreement(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  std::set<std::string> found;
  MemoryFileSystem fs;
  fs.files[kPath] = bytes;
  const std::string text = run(fs, {"/c"});
  const std::string doc = run(fs, {"/j", "/c"});
  EXPECT_EQ(json_document_problem(doc), "") << what;
  if (!Json::accept(doc)) return found;
  const Json j = Json::parse(doc);
  std::vector<std::string> lines;
  for (std::size_t at = text.find("\n\n", text.find("Checking: ")) + 2, eol; (eol = text.find('\n', at)) != std::string::npos; at = eol + 1) {
    lines.push_back(text.substr(at, eol - at));
  }
  const Json problems = j.value("problems", Json::array());
  if (problems.size() + 1 != lines.size()) {
    ADD_FAILURE() << what << ": " << problems.size() << " problems, " << lines.size() << " lines";
    return found;
  }
  EXPECT_EQ(j["result"]["message"], lines.back()) << what;
  std::set<std::string> codes;
  for (std::size_t i = 0; i < kProblemCodeCount; ++i) codes.insert(problem_text(static_cast<ProblemCode>(i)).code);
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Json& p = problems[i];
    char offset[32];
    std::snprintf(offset, sizeof offset, "  %-7llu  ", p["offset"].get<unsigned long long>());
    const std::string structure = p["structure"], message = p["message"];
    EXPECT_EQ(offset + structure + ": " + message, lines[i]) << what;
    EXPECT_EQ(codes.count(p["code"]), 1u) << what << ": " << p.dump();
    if (p.contains("slot")) {
      // A record: its table, slot and the names the listing gives it.
      EXPECT_EQ(structure, "record of table " + std::to_string(p["table"].get<int>()) + ", slot " +
                               std::to_string(p["slot"].get<int>()) + " (" + p.value("group", "?") + ", " +
                               p.value("type", "?") + ")")
          << what << ": " << p.dump();
    } else if (p.contains("table")) {
      EXPECT_EQ(structure.rfind("table " + std::to_string(p["table"].get<int>()) + " (", 0), 0u) << what << ": " << p.dump();
    }
    // The number found is named before the word "expected", the number
    // expected after it.
    const std::size_t split = message.find("expected");
    for (const char* number : {"found", "expected"}) {
      if (!p.contains(number)) continue;
      const std::string part = std::string(number) == "found" ? message.substr(0, split)
                               : split == std::string::npos ? ""
                                                            : message.substr(split);
      const std::uint64_t n = p[number];
      char hex4[24], hex8[24];
      std::snprintf(hex4, sizeof hex4, "0x%04llx", static_cast<unsigned long long>(n));
      std::snprintf(hex8, sizeof hex8, "0x%08llx", static_cast<unsigned long long>(n));
      const bool named = part.find(std::to_string(n)) != std::string::npos || part.find(hex4) != std::string::npos ||
                         part.find(hex8) != std::string::npos;
      EXPECT_TRUE(named) << what << ": the " << number << " number of " << p.dump();
    }
    EXPECT_EQ(p.contains("other"), p["code"] == "overlap" || p["code"] == "same-offset") << what << ": " << p.dump();
    if (p.contains("other") && p["other"].contains("slot")) {
      const Json& o = p["other"];
      EXPECT_EQ(o["structure"], "record of table " + std::to_string(o["table"].get<int>()) + ", slot " +
                                    std::to_string(o["slot"].get<int>()) + " (" + o.value("group", "?") + ", " +
                                    o.value("type", "?") + ")")
          << what << ": " << p.dump();
    }
    found.insert(p["code"]);
  }
  return found;
}

TEST(JsonAgreesWithText, ExampleFile) {
  expect_agreement(read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg"), "example");
}

TEST(JsonAgreesWithText, EveryFuzzSeed) {
  ASSERT_GT(seeds().size(), 50u);
  for (const auto& seed : seeds()) expect_agreement(read_file(seed.string()), seed.filename().string());
}

TEST(JsonAgreesWithText, CheckFindings) {
  ASSERT_GT(seeds().size(), 50u);
  for (const auto& seed : seeds()) expect_check_agreement(read_file(seed.string()), seed.filename().string());
  // Faults the seeds lack: a shared offset, a wrong record ID, a wrong prev
  // link, an overlap.
  Fixture f;
  f.record({.table = 2, .slot = 34, .data = std::vector<std::uint8_t>(40, 7), .slot_length = 70});
  f.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1), .record_id = 77});
  f.record({.table = 3, .slot = 10, .data = std::vector<std::uint8_t>(30, 3), .prev = 5});
  f.edit_table(2, [](GroupTable& g) { g.slots[35] = g.slots[34]; });
  const std::set<std::string> found = expect_check_agreement(f.build(), "planted faults");
  for (const char* code : {"same-offset", "record-id", "chain-prev", "overlap"}) EXPECT_EQ(found.count(code), 1u) << code;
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
