// The lines that say where a file cut short ends have their members in the
// document: the header's (in the listing too), a table's, a record's header
// and data, a table or record past the end, and the listing's mark.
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
  f.record({.table = 0, .slot = 27, .data = {7, 10, 96, 0}, .at = 2500});
  f.table(5, 3000);
  f.damage(truncate_to(2023));
  FixtureFile file(f.build());
  const RunResult r = file.run({"/j", "/s"});
  ASSERT_EQ(json_document_problem(r.out), "") << r.out;
  const Json doc = Json::parse(r.out);
  EXPECT_FALSE(doc.contains("header_file_ends"));
  bool table_cut = false;
  for (const Json& t : doc["tables"]) {
    EXPECT_EQ(t.contains("past_end"), t["table"] == 5) << t.dump();
    if (t["table"] == 5) {
      // It begins past the end: nothing of it is read.
      EXPECT_EQ(t["past_end"], true);
      EXPECT_EQ(t["file_ends"], 2023);
      EXPECT_EQ(t["slots_inside"], 0);
      EXPECT_EQ(t["slots"], Json::array());
      EXPECT_TRUE(t["crc"].is_null());
      table_cut = true;
    }
  }
  EXPECT_TRUE(table_cut);
  ASSERT_EQ(doc["records"].size(), 2u);
  const Json& rec = doc["records"][0];
  EXPECT_EQ(rec["past_end"], true);
  EXPECT_FALSE(rec.contains("header_file_ends"));
  EXPECT_FALSE(rec.contains("file_ends"));
  EXPECT_EQ(rec["data_file_ends"], 2023);
  EXPECT_EQ(rec["data_inside"], 3);
  // The record past the end: its names and where the file ends, no header
  // and no fields.
  EXPECT_EQ(doc["records"][1],
            Json::parse(R"({"table":0,"slot":27,"group":"Options","type":"Empty Msg Log Date","offset":2500,)"
                        R"("length":4,"past_end":true,"file_ends":2023})"));

  const RunResult listing = file.run({"/j", "/l"});
  EXPECT_EQ(Json::parse(listing.out)["records"][0]["past_end"], true);
  EXPECT_FALSE(Json::parse(listing.out).contains("header_file_ends"));

  FixtureFile short_file(Fixture().damage(truncate_to(40)).build());
  const Json cut = Json::parse(short_file.run({"/j", "/s"}).out);
  EXPECT_EQ(cut["header_file_ends"], 40);
  // The listing on its own says it too, before its records.
  const std::string listed = short_file.run({"/j", "/l"}).out;
  ASSERT_EQ(json_document_problem(listed), "") << listed;
  EXPECT_NE(listed.find(R"(,"size":40},"header_file_ends":40,"records":[],"result")"), std::string::npos) << listed;
}

// A table cut short at each boundary of its layout: the slots read in full,
// "reserved" only once its word was read, and "crc" null until its word was.
TEST(JsonCutFile, ATableShowsWhatWasReadInFull) {
  const struct {
    std::size_t kept;
    std::size_t slots;
    bool reserved;
    bool crc;
  } cases[] = {
      {0, 0, false, false},     {5, 0, false, false},     {6, 1, false, false},    {768, 128, false, false},
      {771, 128, false, false}, {772, 128, true, false}, {775, 128, true, false}, {776, 128, true, true},
  };
  constexpr std::uint32_t at = 2000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    Fixture f;
    f.table(12, at);
    f.record({.table = 12, .slot = 0, .data = {}, .at = 1000});
    f.edit_table(12, [](GroupTable& t) { t.reserved = 77; });
    const std::uint32_t crc = get_u32(f.build().data() + at + 772);
    f.damage(truncate_to(at + c.kept));
    FixtureFile file(f.build());
    const RunResult r = file.run({"/j", "/s"});
    ASSERT_EQ(json_document_problem(r.out), "") << r.out;
    const Json doc = Json::parse(r.out);
    const Json* table = nullptr;
    for (const Json& t : doc["tables"]) {
      if (t["table"] == 12) table = &t;
    }
    ASSERT_NE(table, nullptr);
    const Json& t = *table;
    ASSERT_EQ(t["slots"].size(), c.slots);
    if (c.slots > 0) {
      EXPECT_EQ(t["slots"][0]["name"], "Generic Pane Info");
      EXPECT_EQ(t["slots"][0]["position"], at);
      EXPECT_EQ(t["slots"][0]["offset"], 1000);
      EXPECT_EQ(t["slots"][c.slots - 1]["slot"], c.slots - 1);
    }
    EXPECT_EQ(t.contains("reserved"), c.reserved);
    if (c.reserved) {
      EXPECT_EQ(t["reserved"], 77);
    }
    if (c.crc) {
      EXPECT_EQ(t["crc"], crc);
    } else {
      EXPECT_TRUE(t["crc"].is_null());
    }
  }
}

}  // namespace
}  // namespace kalvero::test
