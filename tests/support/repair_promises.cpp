/*
 * Drives the program's repair modes on in-memory copies of one file and compares what it says with
 * what it writes. For each mode, a dry run, the real run, a second dry run and a check go in that
 * order over one shared `MemoryFileSystem`, so each sees the bytes its predecessors left. Helpers
 * above the driver turn the JSON reports into comparable values: bytes, multisets of problems,
 * lines of words. The records to be kept are found once, before any run, since both modes start
 * from the same bytes.
 */
#include "support/repair_promises.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/format.h"
#include "store/proven.h"
#include "support/memory_fs.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

// Splits the mode's label into separate arguments: "/r /y" is one label but two elements of the
// argument list.
std::vector<std::string> mode_args(const std::string& mode) {
  return mode == "/r" ? std::vector<std::string>{"/r"} : std::vector<std::string>{"/r", "/y"};
}

// A run of `args` in JSON on the file `fs` holds; null when it printed no
// JSON document.
json run_json(MemoryFileSystem& fs, std::vector<std::string> args) {
  // `args` is a copy, so a caller can use its own list again; the path goes in last, after all the
  // options.
  args.insert(args.begin(), "/j");
  args.push_back(kMemoryConfigPath);
  const RunResult r = run_in_process(args, &fs);
  // With exceptions off, bad JSON comes back as a discarded value; it is turned into null so that
  // callers need only one test.
  json doc = json::parse(r.out, nullptr, false);
  return doc.is_discarded() ? json() : doc;
}

const json& changes_of(const json& doc) {
  // Static because a reference to it is returned. The other return points into `doc`, which must
  // therefore outlive the result.
  static const json none = json::array();
  if (!doc.is_object() || !doc.contains("plan") || !doc["plan"].contains("changes")) return none;
  return doc["plan"]["changes"];
}

json exit_of(const json& doc) {
  // A missing exit gives null, which compares equal to another null.
  return doc.is_object() && doc.contains("result") ? doc["result"].value("exit", json()) : json();
}

// The file as a plan leaves it: each change's new bytes over the old, at the
// size the plan gives when it changes anything.
Bytes laid_over(Bytes file, const json& doc) {
  const json& changes = changes_of(doc);
  if (changes.empty()) return file;
  // Resizing comes before the changes, so that bytes written past the old end have room; growth is
  // filled with zeros.
  file.resize(doc["plan"].value("size_after", std::size_t{0}));
  for (const json& c : changes) {
    const std::string hex = c.value("new", "");
    const std::size_t at = c.value("offset", std::size_t{0});
    // Two hex digits make one byte: "0a1b" at offset 10 sets byte 10 to 0x0a and byte 11 to 0x1b.
    // Bytes that would fall past the planned size are dropped.
    for (std::size_t i = 0; i < hex.size() / 2 && at + i < file.size(); ++i) {
      file[at + i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    }
  }
  return file;
}

std::optional<std::uint32_t> u32_at(const Bytes& f, std::uint64_t at) {
  // The sum is made in 64 bits, so an offset near the top of the 32-bit range doesn't wrap round
  // and pass the test.
  if (at + 4 > f.size()) return std::nullopt;
  return get_u32(f.data() + at);
}

// Whether the slot of table `table`, slot `slot` in `f` names `offset`.
bool named_by(const Bytes& f, int table, int slot, std::uint32_t offset) {
  // Table offsets are 4 bytes each from byte 24 on, so table 2 has its offset at byte 32. A zero
  // there means no table.
  const auto table_at = u32_at(f, 24 + 4 * static_cast<std::uint64_t>(table));
  if (!table_at || *table_at == 0) return false;
  const auto named = u32_at(f, std::uint64_t{*table_at} + SLOT_SIZE * static_cast<std::uint64_t>(slot));
  return named && *named == offset;
}

// Promise 1: what each proven record of `before` is in `after`, and the
// kinds of harm among them ("bytes written", "marked deleted", ...).
std::string harmed_records(const Bytes& before, const std::vector<ProvenRecord>& proven, const Bytes& after,
                           std::set<std::string>* kinds) {
  // Counted over the whole list first, because whether a record has a rival can depend on one that
  // comes later.
  std::map<std::uint32_t, int> live_copies;
  for (const ProvenRecord& p : proven) {
    if (p.live()) ++live_copies[p.header.record_id];
  }
  std::string harm;
  for (const ProvenRecord& p : proven) {
    std::string what;
    if (p.end() > after.size()) {
      what = "cut off";
      kinds->insert("cut off");
    } else {
      for (std::uint64_t i = 0; i < p.end() - p.offset; ++i) {
        // Skips the header bytes a repair may change. For a record at 2000, differences at 2006 to
        // 2015 pass, while one at 2016 is reported; the first such byte ends the search.
        if ((i >= 6 && i < 16) || before[p.offset + i] == after[p.offset + i]) continue;
        what = "byte " + std::to_string(p.offset + i) + " changed";
        kinds->insert("bytes written");
        break;
      }
    }
    const bool alone = p.live() && live_copies[p.header.record_id] == 1;
    // An empty `what` here also means that the record ends inside `after`, so its Status can be
    // read from there.
    if (what.empty() && alone && get_u16(after.data() + p.offset + 6) != 0) {
      what = "marked deleted";
      kinds->insert("a live one marked deleted");
    } else if (what.empty() && alone && p.named() && !named_by(after, p.table, p.slot, p.offset)) {
      // The slot was looked up through the table offset in `after`, so a table that has moved
      // still counts if its slot names the record.
      what = "no longer named by its slot (table " + std::to_string(p.table) + ", slot " + std::to_string(p.slot) + ")";
      kinds->insert("its slot lost");
    }
    if (!what.empty()) {
      harm += (harm.empty() ? "" : "; ") + std::string("the proven record at ") + std::to_string(p.offset) + ": " + what;
    }
  }
  return harm;
}

using Problem = std::tuple<std::uint64_t, std::string, std::string>;  // offset, code, message

// A multiset keeps repeats, so the same problem reported twice matches only a list that also has
// it twice. Its ordering is what the set algorithms below rely on.
std::multiset<Problem> problems_in(const json& list, bool only_left) {
  std::multiset<Problem> found;
  if (!list.is_array()) return found;
  for (const json& p : list) {
    if (only_left && p.value("state", "") != "left") continue;
    found.emplace(p.value("offset", std::uint64_t{0}), p.value("code", ""), p.value("message", ""));
  }
  return found;
}

// Repeats are subtracted by count: three alike in `a` and one in `b` leave two listed.
std::string listed(const std::multiset<Problem>& a, const std::multiset<Problem>& b) {
  std::vector<Problem> only;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only));
  std::string text;
  for (const auto& [offset, code, message] : only) {
    text += (text.empty() ? "" : ", ") + code + " at " + std::to_string(offset) + " (" + message + ")";
  }
  return text.empty() ? "nothing" : text;
}

std::string first_difference(const Bytes& a, const Bytes& b) {
  // The call to `std::mismatch` below is given no end for `b`, so the sizes must be equal before
  // it. Callers pass texts already known to differ.
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  const auto d = std::mismatch(a.begin(), a.end(), b.begin());
  return "first at offset " + std::to_string(d.first - a.begin());
}

// A run's report, problem by problem, in the words of the run: what a dry
// run would repair counts as repaired.
std::vector<std::string> words_of_run(const json& doc) {
  std::vector<std::string> lines;
  for (const json& r : doc.value("repairs", json::array())) {
    std::string state = r.value("state", "");
    if (state == "would-repair") state = "repaired";
    // `dump` also turns a missing field into text, as null, so two reports that lack the same
    // field still agree.
    lines.push_back(r.value("code", json()).dump() + " at " + r.value("offset", json()).dump() + ": " + state + ": " +
                    r.value(state == "left" ? "reason" : "action", json()).dump());
  }
  return lines;
}

// The set's order makes the text the same whichever harm was met first, so files harmed alike
// share one kind.
std::string joined(const std::set<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
  return text;
}

bool wanted(const std::vector<int>& promises, int n) {
  return std::find(promises.begin(), promises.end(), n) != promises.end();
}

}  // namespace

std::string BrokenPromise::describe() const {
  return mode + " breaks " + std::to_string(promise) + ": " + detail;
}

std::vector<BrokenPromise> broken_repair_promises(const Bytes& file, const std::vector<int>& promises) {
  std::vector<BrokenPromise> broken;
  std::vector<ProvenRecord> proven;
  {
    MemoryFileSystem fs;
    fs.files[kMemoryConfigPath] = file;
    std::unique_ptr<File> f = fs.open(kMemoryConfigPath, OpenMode::ReadOnly);
    if (f) proven = find_proven_records(*f, file.size());
  }
  for (const std::string mode : {"/r", "/r /y"}) {
    const auto breaks = [&](int n, std::string kind, std::string detail) {
      if (wanted(promises, n)) broken.push_back({n, mode, std::move(kind), std::move(detail)});
    };
    // A new file system for each mode, so that "/r /y" starts from the original bytes and not from
    // what "/r" wrote.
    MemoryFileSystem fs;
    fs.files[kMemoryConfigPath] = file;
    std::vector<std::string> dry = mode_args(mode);
    dry.push_back("/n");
    // The dry run has to come first: the real run replaces the bytes that the plan was made for.
    const json shown = run_json(fs, dry);
    const json done = run_json(fs, mode_args(mode));
    // The comparisons below need both documents, so this mode ends here.
    if (shown.is_null() || done.is_null()) {
      breaks(2, "no JSON", "no JSON document from the dry run or the run");
      continue;
    }
    const Bytes after = fs.files[kMemoryConfigPath];

    std::set<std::string> kinds;
    const std::string harm = harmed_records(file, proven, after, &kinds);
    if (!harm.empty()) breaks(1, joined(kinds), harm);

    const Bytes planned = laid_over(file, shown);
    if (planned != after) breaks(2, "bytes", "the plan and the written file differ, " + first_difference(planned, after));
    if (exit_of(shown) != exit_of(done)) {
      breaks(2, "status", "the dry run ends with " + exit_of(shown).dump() + ", the run with " + exit_of(done).dump());
    }

    const std::vector<std::string> said = words_of_run(shown), did = words_of_run(done);
    if (said != did) {
      // Both ends are given because the lists may differ in length; a side that has run out is
      // shown as "no more".
      const auto d = std::mismatch(said.begin(), said.end(), did.begin(), did.end());
      breaks(2, "words", "the dry run says " + (d.first == said.end() ? std::string("no more") : *d.first) + ", the run " +
                    (d.second == did.end() ? std::string("no more") : *d.second));
    }

    // Planned with "/n" again, so the file stays as the real run left it for the check below.
    const json again = run_json(fs, dry);
    if (!changes_of(again).empty()) {
      const json& change = changes_of(again)[0];
      const std::string what = change.value("what", "");
      // The text is cut at its first digit so that failures differing only in numbers share a
      // kind: "slot 12 of" becomes "slot ...". Without a digit the whole text stays.
      breaks(3,
             (change.value("old", "") == change.value("new", "") ? "its own bytes again: " : "") +
                 what.substr(0, what.find_first_of("0123456789")) + "...",
             "a second run plans " + std::to_string(changes_of(again).size()) + " change(s), the first at " +
                    changes_of(again)[0].value("offset", json()).dump() + " (" + changes_of(again)[0].value("what", "") + ")");
    }

    const json check = run_json(fs, {"/c"});
    const std::multiset<Problem> left = problems_in(done.value("repairs", json::array()), true);
    const std::multiset<Problem> found = problems_in(check.value("problems", json::array()), false);
    if (left != found) {
      // `more` means a problem left that the check did not find, `fewer` the reverse. With A twice
      // in `left`, and A and B in `found`, both are true.
      const bool more = !std::includes(found.begin(), found.end(), left.begin(), left.end());
      const bool fewer = !std::includes(left.begin(), left.end(), found.begin(), found.end());
      breaks(4, more && fewer ? "left and found differ" : more ? "left, not found" : "found, not left", "left but not found by /c: " + listed(left, found) + "; found by /c but not left: " + listed(found, left));
    }
  }
  return broken;
}

}  // namespace kalvero::test
