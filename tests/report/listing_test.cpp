#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/format.h"
#include "support/report_text.h"

namespace kalvero::test {
namespace {

TEST(Listing, FileWithoutRecordsPrintsTheHeadingsOnly) {
  for (const Fixture& f : {Fixture(), Fixture().table(0).table(9)}) {
    FixtureFile file(f.build());
    const RunResult r = file.run({"/l"});
    EXPECT_EQ(r.out,
              file.lead() +
                  "Sorted by occurrence:\n\n"
                  "Group                    Type                              offset  length\n"
                  "-----------------------  --------------------------------  ------  ------\n"
                  "\f");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// Records filed in an order unlike their table order, one for each naming
// rule: mobile slots of tables 1 to 6 under their mobile group with the plain
// type name, mobile slots of tables 7 to 15 under their own group, Options
// slots above 36, empty type names, the widest names and numbers.
std::vector<FixtureRecord> named_records() {
  return {
      {.table = 15, .slot = 127, .at = 7000},
      {.table = 15, .slot = 27, .at = 6900},
      {.table = 9, .slot = 28, .at = 6800},
      {.table = 7, .slot = 8, .at = 6700},
      {.table = 6, .slot = 15, .at = 6600},
      {.table = 6, .slot = 94, .at = 6500},
      {.table = 5, .slot = 34, .data = {9}, .at = 6400},
      {.table = 2, .slot = 42, .at = 8000},
      {.table = 2, .slot = 10, .at = 6350},
      {.table = 1, .slot = 8, .at = 6330},
      {.table = 1, .slot = 7, .at = 1234567},
      {.table = 0, .slot = 3, .at = 9000},
      {.table = 0, .slot = 37, .at = 9100},
      {.table = 0, .slot = 100, .at = 9200},
      {.table = 0, .slot = 31, .at = 9300, .slot_length = 65535},
      {.table = 0, .slot = 36, .at = 9400},
  };
}

Fixture named_fixture() {
  Fixture f;
  for (const FixtureRecord& r : named_records()) f.record(r);
  // A slot with a length but no offset is empty and not listed.
  f.edit_table(0, [](GroupTable& t) { t.slots[5] = {0, 7}; });
  return f;
}

const char* const kNamedListing =
    "Sorted by occurrence:\n\n"
    "Group                    Type                              offset  length\n"
    "-----------------------  --------------------------------  ------  ------\n"
    "Mobile Directory Dialog  Generic Pane Info                 6330    0   +20\n"
    "Mobile Address Book      Generic Column Info               6350    0   +20\n"
    "Rules                    Content Column Info               6400    1   +20\n"
    "Mobile Store             Fake Search Collapsed Row         6500    0   +20\n"
    "Mobile Store             (null)                            6600    0   +20\n"
    "Store                    Generic Mobile Pane Info          6700    0   +20\n"
    "Rule Editor              Container Mobile Sort Order Info  6800    0   +20\n"
    "List                     Container Mobile Search Col Info  6900    0   +20\n"
    "List                     (null)                            7000    0   +20\n"
    "Mobile Address Book      Content Column Info               8000    0   +20\n"
    "Options                  Quick Icon                        9000    0   +20\n"
    "Options                  Generic Pane Info                 9100    0   +20\n"
    "Options                  (null)                            9200    0   +20\n"
    "Options                  Phone Prefix                      9300    65535+20\n"
    "Options                  Forms Path                        9400    0   +20\n"
    "Mailbox                  (null)                            1234567  0   +20\n"
    "\f";

TEST(Listing, NamesEveryRecordInFileOrder) {
  FixtureFile file(named_fixture().build());
  const RunResult r = file.run({"/l"});
  EXPECT_EQ(r.out, file.lead() + kNamedListing);
  EXPECT_EQ(r.status, 0);
}

TEST(Listing, BuiltProgramPrintsTheSameListing) {
  FixtureFile file(named_fixture().build());
  const RunResult r = file.run_built({"/l"});
  EXPECT_EQ(r.out, file.lead() + kNamedListing);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(Listing, SelectionIsIgnoredInListMode) {
  FixtureFile file(named_fixture().build());
  const RunResult r = file.run({"/l", "/g", "Rules", "/t", "Content Column Info"});
  EXPECT_EQ(r.out, file.lead() + kNamedListing);
  EXPECT_EQ(r.status, 0);
}

// The names a listing line shows, given back with /g and /t, show that very
// record: for every listed record of tables 1 to 15 with a named type.
TEST(Listing, ListedNamesAddressTheListedRecord) {
  const std::vector<FixtureRecord> records = named_records();
  FixtureFile file(named_fixture().build());
  const RunResult listing = file.run({"/l"});
  std::size_t line_start = listing.out.find("------\n") + 7;
  int tried = 0;
  while (true) {
    const std::size_t end = listing.out.find('\n', line_start);
    if (end == std::string::npos) break;
    const std::string line = listing.out.substr(line_start, end - line_start);
    line_start = end + 1;
    auto trim = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    const std::string group = trim(line.substr(0, 23));
    const std::string type = trim(line.substr(25, 32));
    const std::uint32_t offset = static_cast<std::uint32_t>(std::stoul(line.substr(59)));
    if (group == "Options" || type == "(null)") continue;
    SCOPED_TRACE(group + " / " + type);

    // The record the line stands for, and its neighbours on the chain.
    std::size_t k = 0;
    while (records[k].at != offset) ++k;
    const FixtureRecord& listed = records[k];
    ExpectedRecord e;
    e.title = group + " (" + type + ")";
    e.at = offset;
    e.id = make_record_id(listed.table, listed.slot);
    e.next = k + 1 < records.size() ? *records[k + 1].at : 0;
    e.prev = k > 0 ? *records[k - 1].at : 0;
    e.crc = crc32_update(listed.data.data(), listed.data.size(), 0);

    const RunResult shown = file.run({"/s", "/g", group, "/t", type});
    EXPECT_EQ(shown.out, file.lead() + record_text(e));
    EXPECT_EQ(shown.status, 0);
    ++tried;
  }
  EXPECT_EQ(tried, 8);
}

// A file cut inside its header: the listing says where it ends, under its
// column headings, as the structure report does under its header's title.
TEST(Listing, AFileCutInsideItsHeaderSaysWhereItEnds) {
  for (const std::size_t size : {4u, 50u, 115u}) {
    Fixture f;
    f.record({.table = 0, .slot = 28, .data = {7, 10, 96, 0}});
    f.damage(truncate_to(size));
    FixtureFile file(f.build());
    const RunResult r = file.run({"/l"});
    EXPECT_EQ(r.out, file.lead() +
                         "Sorted by occurrence:\n\n"
                         "Group                    Type                              offset  length\n"
                         "-----------------------  --------------------------------  ------  ------\n"
                         "  *** The file ends at offset " + std::to_string(size) +
                         ", inside the header: the fields after it show 0. ***\n"
                         "\f");
    EXPECT_EQ(r.status, 0);
  }
  // A whole header: no such line, even when nothing after it is there.
  FixtureFile whole(Fixture().damage(truncate_to(116)).build());
  EXPECT_EQ(whole.run({"/l"}).out.find("*** "), std::string::npos);
}

}  // namespace
}  // namespace kalvero::test
