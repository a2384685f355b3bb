// The lines that say where a file cut short ends have their members in the
// document: the header's, a table's, a record's header and data, and the
// listing's mark.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/report_text.h"

namespace kalvero::test {
namespace {

TEST(JsonCutFile, SaysWhereTheFileEnds) {
  Fixture f;
  f.table(0, 116);
  f.record({.table = 0, .slot = 28, .data = {7, 10, 96, 0}, .at = 2000});
  f.table(5, 3000);
  f.damage(truncate_to(2023));
  FixtureFile file(f.build());
  const RunResult r = file.run({"/j", "/s"});
  ASSERT_EQ(json_document_problem(r.out), "") << r.out;
  const Json doc = Json::parse(r.out);
  EXPECT_FALSE(doc.contains("header_file_ends"));
  bool table_cut = false;
  for (const Json& t : doc["tables"]) {
    if (t["table"] == 5) {
      EXPECT_EQ(t["file_ends"], 2023);
      EXPECT_EQ(t["slots_inside"], 0);
      table_cut = true;
    }
  }
  EXPECT_TRUE(table_cut);
  ASSERT_EQ(doc["records"].size(), 1u);
  const Json& rec = doc["records"][0];
  EXPECT_EQ(rec["past_end"], true);
  EXPECT_FALSE(rec.contains("header_file_ends"));
  EXPECT_EQ(rec["data_file_ends"], 2023);
  EXPECT_EQ(rec["data_inside"], 3);

  const RunResult listing = file.run({"/j", "/l"});
  EXPECT_EQ(Json::parse(listing.out)["records"][0]["past_end"], true);

  FixtureFile short_file(Fixture().damage(truncate_to(40)).build());
  const Json cut = Json::parse(short_file.run({"/j", "/s"}).out);
  EXPECT_EQ(cut["header_file_ends"], 40);
}

}  // namespace
}  // namespace kalvero::test
