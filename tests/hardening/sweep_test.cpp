// The example file cut at every length, and every byte of its header and of
// one table flipped in turn, through every view mode and the check: each run
// ends its reports properly and leaves the file as it was; with /j the
// listing, the full dump and the check write a whole document with the
// status of the text run.
// The same files under deletions of a few records: one that fails leaves
// the file as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/driver.h"
#include "format/format.h"
#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/memory_fs.h"
#include "support/utf8.h"

namespace kalvero::test {
namespace {

const char* const kPath = kMemoryConfigPath;
constexpr int kShards = 16;

const std::vector<std::uint8_t>& example() {
  static const std::vector<std::uint8_t> bytes = read_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg");
  return bytes;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What a full dump of a file cut at `size` says about the cut: every line
// that says where the file ends names `size`, and a structure said to lie
// past the end begins at or past it; a file cut inside its header says so;
// and each record the listing marks as running past the end has a dump that
// says where the file ends or that the record lies past it.
void check_cut_report(const std::string& text, std::size_t size, const std::string& what) {
  const std::string ends = "*** The file ends at offset ";
  for (std::size_t at = text.find(ends); at != std::string::npos; at = text.find(ends, at + 1)) {
    const std::size_t from = at + ends.size();
    ASSERT_EQ(text.substr(from, text.find_first_of(",:", from) - from), std::to_string(size)) << what;
  }
  std::size_t records_past_end = 0;
  for (const std::string structure : {"record", "table"}) {
    const std::string head = "  *** The " + structure + " at offset ";
    const std::string past = " lies past the end of the file at " + std::to_string(size) + ". ***\n";
    for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
      const std::size_t from = at + head.size(), to = text.find(' ', from);
      ASSERT_GE(std::stoull(text.substr(from, to - from)), size) << what;
      ASSERT_EQ(text.compare(to, past.size(), past), 0) << what << ": " << text.substr(at, 100);
      if (structure == "record") ++records_past_end;
    }
  }
  if (size < FILE_HEADER_SIZE) {
    ASSERT_NE(text.find("Header Record\n  *** The file ends at offset " + std::to_string(size) + ", inside the header"),
              std::string::npos)
        << what;
  }
  std::size_t marked_dumps = 0;
  const std::string title = "\nHEADER RECORD\n";
  for (std::size_t at = text.find(title); at != std::string::npos;) {
    const std::size_t next = text.find(title, at + 1);
    if (text.substr(at, next == std::string::npos ? std::string::npos : next - at).find(ends) != std::string::npos) {
      ++marked_dumps;
    }
    at = next;
  }
  ASSERT_EQ(count_of(text, "  (runs past the end of the file)\n"), marked_dumps + records_past_end) << what;
}

// Runs every read-only mode on the bytes and checks how each run ends, and
// that no control character other than newline and form feed gets out.
void sweep_one(const std::vector<std::uint8_t>& bytes, const std::string& what, bool cut = false) {
  struct Mode {
    std::vector<const char*> args;
    bool full_report;  // ends with a form feed unless the file cannot be opened
    bool json;         // run with /j too
  };
  static const Mode modes[] = {
      {{"/l"}, true, true},
      {{"/s"}, true, true},
      {{"/s", "/g", "Options", "/t", "Font"}, false, false},
      {{"/s", "/g", "Mailbox", "/t", "Content Column Info"}, false, false},
      {{"/s", "/g", "Mobile Address Book", "/t", "Generic Pane Info"}, false, false},
      {{"/c"}, false, true},
  };
  MemoryFileSystem fs;
  fs.files[kPath] = bytes;
  for (const Mode& m : modes) {
    std::vector<const char*> argv{"kalvero"};
    argv.insert(argv.end(), m.args.begin(), m.args.end());
    argv.push_back(kPath);
    StringSink out, err;
    const int status = run_program(static_cast<int>(argv.size()), argv.data(), fs, out, err);
    const std::string& text = out.text;
    // /l probes the file first and says why it rejects it.
    const bool unopened = ends_with(text, std::string("Failed to open ") + kPath + "\n") ||
                          ends_with(text, std::string("ERROR: Not a Dorvel configuration file: ") + kPath + ".\n");
    if (m.args[0] == std::string("/c")) {
      ASSERT_TRUE(ends_with(text, "problem(s) found.\n") || ends_with(text, "No problems found.\n"))
          << what << " /c:\n" << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    } else if (!unopened) {
      const bool ok = ends_with(text, "\f") || (!m.full_report && ends_with(text, " not found.\n"));
      ASSERT_TRUE(ok) << what << " " << m.args[0] << " " << (m.args.size() > 2 ? m.args[2] : "") << ": ends with\n"
                      << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    }
    ASSERT_LE(status, unopened ? 2 : 1) << what;
    for (char c : text) {
      ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\f')
          << what << " " << m.args[0] << ": control character " << int{c} << " in the output";
    }
    if (cut && !unopened && m.args.size() == 1 && m.args[0] == std::string("/s")) {
      check_cut_report(text, bytes.size(), what);
    }
    ASSERT_EQ(fs.files[kPath], bytes) << what << ": a read-only mode changed the file";
    if (m.json) {
      argv.insert(argv.begin() + 1, "/j");
      StringSink doc, doc_err;
      ASSERT_EQ(run_program(static_cast<int>(argv.size()), argv.data(), fs, doc, doc_err), status)
          << what << " /j " << m.args[0];
      Json result;
      ASSERT_EQ(json_document_problem(doc.text, &result, true), "") << what << " /j " << m.args[0];
      ASSERT_EQ(result["exit"], status) << what << " /j " << m.args[0];
    }
  }
}

// --- Deletions --------------------------------------------------------------

// Whether the bytes before and after differ exactly where the plan of a
// dry run's document says, from its old bytes to its new ones.
std::string plan_problem(const Json& plan, const std::vector<std::uint8_t>& before,
                         const std::vector<std::uint8_t>& after) {
  if (plan["size_before"] != before.size() || plan["size_after"] != after.size()) return "the sizes differ";
  std::vector<bool> named(after.size(), false);
  const auto byte_at = [](const std::string& hex, std::size_t i) {
    return static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  };
  for (const Json& c : plan["changes"]) {
    const std::size_t offset = c["offset"], length = c["length"];
    const std::string old_hex = c["old"], new_hex = c["new"];
    if (offset + length > after.size() || offset + length > before.size()) return "a change past the end";
    for (std::size_t i = 0; i < length; ++i) {
      if (before[offset + i] != byte_at(old_hex, i)) return "an old byte at " + std::to_string(offset + i);
      if (after[offset + i] != byte_at(new_hex, i)) return "a new byte at " + std::to_string(offset + i);
      named[offset + i] = true;
    }
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (!named[i] && before[i] != after[i]) return "a byte changed outside the plan at " + std::to_string(i);
  }
  return "";
}

// Deletes each of a few records of the example (the first of the chain, a
// mobile one, one addressed by numbers, one near the end) from its own copy
// of the bytes: a deletion that fails leaves the file's bytes and size as
// they were and no journal; one that is made keeps the size. Its dry run
// before it writes nothing and ends with the same status, and the plan it
// shows names exactly the bytes the deletion changes.
void sweep_deletions(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  static const std::vector<const char*> deletions[] = {
      {"/g", "Options", "/t", "Save Path"},
      {"/g", "Mobile Mailbox", "/t", "Generic Window Position"},
      {"/g", "0", "/t", "1"},
      {"/g", "Mailbox", "/t", "Content Column Info"},
  };
  const std::string journal = std::string(kPath) + "-journal";
  for (const std::vector<const char*>& selection : deletions) {
    MemoryFileSystem fs;
    fs.files[kPath] = bytes;
    std::vector<const char*> argv{"kalvero", "/d"};
    argv.insert(argv.end(), selection.begin(), selection.end());
    argv.push_back(kPath);
    const std::string line = what + " /d " + selection[1] + " " + selection[3];

    std::vector<const char*> dry = argv;
    dry.insert(dry.begin() + 1, {"/j", "/n"});
    StringSink dry_out, dry_err;
    const int dry_status = run_program(static_cast<int>(dry.size()), dry.data(), fs, dry_out, dry_err);
    ASSERT_EQ(fs.files[kPath], bytes) << line << ": a dry run changed the file";
    ASSERT_EQ(fs.writes[kPath], 0u) << line << ": a dry run wrote";
    ASSERT_EQ(fs.files.size(), 1u) << line << ": a dry run made a file";
    ASSERT_EQ(json_document_problem(dry_out.text), "") << line << " /n";
    const Json doc = Json::parse(dry_out.text);

    StringSink out, err;
    const int status = run_program(static_cast<int>(argv.size()), argv.data(), fs, out, err);
    ASSERT_EQ(dry_status, status) << line << ": the dry run ends otherwise:\n" << dry_out.text << "\n" << out.text;
    ASSERT_EQ(doc.contains("plan"), status == 0) << line;
    if (status == 0) {
      ASSERT_EQ(plan_problem(doc["plan"], bytes, fs.files[kPath]), "") << line;
    }
    ASSERT_LE(status, 1) << line << ":\n" << out.text;
    ASSERT_EQ(fs.files.count(journal), 0u) << line << ": a journal stays";
    if (status != 0) {
      ASSERT_EQ(fs.files[kPath], bytes) << line << ": a failed deletion changed the file:\n" << out.text;
    } else {
      ASSERT_EQ(fs.files[kPath].size(), bytes.size()) << line << ": a deletion changed the file's size";
    }
  }
}

class Sweep : public ::testing::TestWithParam<int> {};

TEST_P(Sweep, TruncatedAtEveryLength) {
  const std::vector<std::uint8_t>& full = example();
  ASSERT_GT(full.size(), 1000u);
  for (std::size_t n = static_cast<std::size_t>(GetParam()); n <= full.size(); n += kShards) {
    sweep_one(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)),
              "cut at " + std::to_string(n), n < full.size());
    if (HasFatalFailure()) return;
    sweep_deletions(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)),
                    "cut at " + std::to_string(n));
    if (HasFatalFailure()) return;
  }
}

TEST_P(Sweep, EveryHeaderAndTableByteFlipped) {
  const std::vector<std::uint8_t>& full = example();
  const std::uint32_t table = get_u32(full.data() + 24 + 4 * 1);  // table 1's directory
  ASSERT_GT(table, 0u);
  ASSERT_LE(table + GROUP_TABLE_SIZE, full.size());
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < FILE_HEADER_SIZE; ++i) positions.push_back(i);
  for (std::size_t i = 0; i < GROUP_TABLE_SIZE; ++i) positions.push_back(table + i);
  for (std::size_t k = static_cast<std::size_t>(GetParam()); k < positions.size(); k += kShards) {
    std::vector<std::uint8_t> bytes = full;
    bytes[positions[k]] ^= 0xFF;
    sweep_one(bytes, "byte " + std::to_string(positions[k]) + " flipped");
    if (HasFatalFailure()) return;
    sweep_deletions(bytes, "byte " + std::to_string(positions[k]) + " flipped");
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, Sweep, ::testing::Range(0, kShards));

// Every run that is no deletion, as text and with /j, the comparison with a
// copy of the file among them: all it writes, on standard output and on
// standard error, is UTF-8, and it leaves the file (and the other file of
// /f) with the bytes and the size they had, not written at all.
void sweep_reads(const std::vector<std::uint8_t>& bytes, const std::string& what) {
#if defined(_WIN32)
  const char* const other_path = "M:\\mem\\other.cfg";
#else
  const char* const other_path = "/mem/other.cfg";
#endif
  static const std::vector<std::vector<const char*>> runs = {
      {"/l"},
      {"/s"},
      {"/s", "/g", "Options", "/t", "Font"},
      {"/s", "/g", "Options", "/t", "Printer Device Mode"},
      {"/s", "/g", "Mailbox", "/t", "Content Column Info"},
      {"/c"},
      {"/f", other_path},
  };
  std::vector<std::uint8_t> other = bytes;
  if (!other.empty()) other[other.size() / 2] ^= 0x20;
  MemoryFileSystem fs;
  fs.files[kPath] = bytes;
  fs.files[other_path] = other;
  for (const bool json : {false, true}) {
    for (const std::vector<const char*>& args : runs) {
      std::vector<const char*> argv{"kalvero"};
      if (json) argv.push_back("/j");
      argv.insert(argv.end(), args.begin(), args.end());
      argv.push_back(kPath);
      const std::string run = what + (json ? " /j " : " ") + args[0] + (args.size() > 2 ? std::string(" ") + args[4] : "");
      StringSink out, err;
      run_program(static_cast<int>(argv.size()), argv.data(), fs, out, err);
      ASSERT_TRUE(valid_utf8(out.text)) << run << ": standard output is no UTF-8 at byte " << first_bad_utf8(out.text);
      ASSERT_TRUE(valid_utf8(err.text)) << run << ": standard error is no UTF-8 at byte " << first_bad_utf8(err.text);
      ASSERT_EQ(fs.files[kPath].size(), bytes.size()) << run << ": the file's size changed";
      ASSERT_EQ(fs.files[kPath], bytes) << run << ": the file's bytes changed";
      ASSERT_EQ(fs.files[other_path], other) << run << ": the other file changed";
      ASSERT_EQ(fs.writes[kPath] + fs.writes[other_path], 0u) << run << ": a file was written";
      ASSERT_EQ(fs.files.size(), 2u) << run << ": a file was made";
    }
  }
}

class ReadSweep : public ::testing::TestWithParam<int> {};

TEST_P(ReadSweep, TruncatedAtEveryLengthWritesUtf8AndLeavesTheFile) {
  const std::vector<std::uint8_t>& full = example();
  for (std::size_t n = static_cast<std::size_t>(GetParam()); n <= full.size(); n += kShards) {
    sweep_reads(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)),
                "cut at " + std::to_string(n));
    if (HasFatalFailure()) return;
  }
}

// Every byte of the header and of every table flipped in turn, and every
// byte of the records in steps.
TEST_P(ReadSweep, BytesFlippedWritesUtf8AndLeavesTheFile) {
  const std::vector<std::uint8_t>& full = example();
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < FILE_HEADER_SIZE; ++i) positions.push_back(i);
  for (int t = 0; t < TABLE_COUNT; ++t) {
    const std::uint32_t table = get_u32(full.data() + 24 + 4 * t);
    if (table == 0 || table + GROUP_TABLE_SIZE > full.size()) continue;
    for (std::size_t i = 0; i < GROUP_TABLE_SIZE; ++i) positions.push_back(table + i);
  }
  for (std::size_t i = 0; i < full.size(); i += 7) positions.push_back(i);
  for (std::size_t k = static_cast<std::size_t>(GetParam()); k < positions.size(); k += kShards) {
    std::vector<std::uint8_t> bytes = full;
    bytes[positions[k]] ^= 0xFF;
    sweep_reads(bytes, "byte " + std::to_string(positions[k]) + " flipped");
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, ReadSweep, ::testing::Range(0, kShards));

}  // namespace
}  // namespace kalvero::test
