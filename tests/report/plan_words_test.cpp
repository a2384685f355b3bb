// A write plan as the printers show it, whatever mode built it: what each
// change changes and why, its bytes cut short in the text and whole in the
// document.
#include "report/plan_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/json_printer.h"
#include "report/text_printer.h"
#include "support/json_doc.h"
#include "support/report_text.h"

namespace kalvero::test {
namespace {

// Builds one change whose old bytes are all 0x00 and new bytes all 0xAB, both of the same length,
// so a printed dump shows which side it came from. The record ID is optional because spans such as
// a table or the header belong to no single record.
PlanChange change(std::uint32_t offset, std::size_t length, std::optional<RecordId> record = std::nullopt,
                  Operation operation = Operation::Delete, const char* code = "") {
  PlanChange c;
  c.offset = offset;
  c.old_bytes.assign(length, 0x00);
  c.new_bytes.assign(length, 0xAB);
  c.operation = operation;
  c.code = code;
  c.record = record;
  return c;
}

// Table 1 at 200 in the file; the plan names a table 5 at the old end of
// the file, which grows by it.
struct Plan {
  // The header before the plan is written; the one the plan leaves exists only as the new bytes of
  // its header change.
  FileHeader header;
  WritePlan plan;
};
Plan growing_plan() {
  Plan p;
  p.header.group_index[1] = 200;
  p.plan.size_before = 2000;
  p.plan.size_after = 2000 + GROUP_TABLE_SIZE;
  // Only this copy names table 5. p.header keeps a 0 there, so the block at 2000 can be named only
  // through the plan itself.
  FileHeader after = p.header;
  after.group_index[5] = 2000;
  PlanChange header_change = change(0, FILE_HEADER_SIZE);
  // Real encoded bytes are needed here: the 0xAB filler would not decode to a group index that
  // names 2000.
  const FileHeader::Bytes bytes = after.encode();
  header_change.new_bytes.assign(bytes.begin(), bytes.end());
  // The status word lies 6 bytes into a record, so 1206 belongs to the record at 1200. Ten bytes
  // from 1406 take in the 2-byte status and both 4-byte links. The 4 bytes at 50 lie inside the
  // file header but do not cover it, so they get no name.
  p.plan.changes = {change(1206, 2, 0x1001),
                    change(1406, 10, 0x1002, Operation::Repair, "chain-prev"),
                    change(200, GROUP_TABLE_SIZE),
                    change(2000, GROUP_TABLE_SIZE),
                    header_change,
                    change(1508, 4, 0x1003),
                    change(50, 4),
                    change(1990, 4)};
  return p;
}

TEST(PlanWords, WhatEachChangeChangesAndWhy) {
  const Plan p = growing_plan();
  const struct {
    const char* what;
    const char* reason;
  } expected[] = {
      {"status of the record at 1200", "delete"},
      {"status and links of the record at 1400", "repair (chain-prev)"},
      {"table 1 (Mailbox)", "delete"},
      {"table 5 (Rules)", "delete"},  // named by the header the plan leaves
      {"file header", "delete"},
      {"bytes 1508 to 1511", "delete"},  // a link alone: its record's header is not known
      {"bytes 50 to 53", "delete"},
      {"bytes 1990 to 1993", "delete"},
  };
  // The loop pairs both lists by index, so a change added to growing_plan needs its row at the
  // same position.
  ASSERT_EQ(p.plan.changes.size(), std::size(expected));
  for (std::size_t i = 0; i < p.plan.changes.size(); ++i) {
    EXPECT_EQ(change_what(p.plan, p.plan.changes[i], p.header), expected[i].what) << i;
    EXPECT_EQ(change_reason(p.plan.changes[i]), expected[i].reason) << i;
  }
  // Past the old end of the file, and not a table that the header names.
  WritePlan appended = p.plan;
  // 2100 is below size_after, 2776, but the end is measured against size_before, 2000. The last
  // byte shown is inclusive: 2100 + 8 - 1 = 2107.
  appended.changes = {change(2100, 8)};
  EXPECT_EQ(change_what(appended, appended.changes[0], p.header), "bytes 2100 to 2107, past the end of the file");
  EXPECT_EQ(plan_bytes(p.plan), 2u + 10 + 2 * GROUP_TABLE_SIZE + FILE_HEADER_SIZE + 4 + 4 + 4);
}

TEST(PlanWords, BytesInHexCutAfterTheLimit) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xa0, 0xff, 0x12};
  // The limit counts bytes, not digits: five bytes under a limit of 5 print whole, while a limit
  // of 4 leaves eight digits and the dots.
  EXPECT_EQ(hex_bytes(bytes, 16), "000fa0ff12");
  EXPECT_EQ(hex_bytes(bytes, 5), "000fa0ff12");
  EXPECT_EQ(hex_bytes(bytes, 4), "000fa0ff...");
  EXPECT_EQ(hex_bytes({}, 16), "");
}

TEST(PlanPrinters, TextShowsEachChangeWithItsBytesCutShort) {
  const Plan p = growing_plan();
  WritePlan plan = p.plan;
  plan.changes = {plan.changes[0], plan.changes[1], plan.changes[2]};
  // Distinct bytes show that order is kept, and ten of them stay under the 16 at which the text
  // cuts.
  plan.changes[1].old_bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a};
  StringSink sink;
  Output out(&sink);
  TextPrinter text(out);
  text.begin(Command::Delete);
  text.file("my.cfg");
  text.plan(plan, p.header);
  out.close();
  // The total is 2 + 10 + 776 = 788 bytes, counted in full although the table's dump is cut.
  EXPECT_EQ(sink.text,
            kBanner + "Viewing: my.cfg\n\n"
            "Plan for my.cfg: 3 change(s), 788 byte(s)\n\n"
            "  1206     2     status of the record at 1200: delete\n"
            "           old 0000\n"
            "           new abab\n"
            "  1406     10    status and links of the record at 1400: repair (chain-prev)\n"
            "           old 0102030405060708090a\n"
            "           new abababababababababab\n"
            "  200      776   table 1 (Mailbox): delete\n"
            "           old 00000000000000000000000000000000...\n"
            "           new abababababababababababababababab...\n"
            "\n");
}

TEST(PlanPrinters, DocumentHoldsTheWholeBytesAndTheDryRun) {
  const Plan p = growing_plan();
  StringSink sink;
  Output out(&sink);
  const std::unique_ptr<RunPrinter> json = make_json_printer(out);
  json->begin(Command::Delete);
  json->file("my.cfg");
  json->file_size(2000);
  json->plan(p.plan, p.header);
  // The message is filled from these arguments, not from the plan's changes.
  RunOutcome outcome{0, MessageId::WouldDelete, {std::uint64_t{4097}, std::string("Mailbox"), std::string("Font")},
                     std::nullopt};
  outcome.dry_run = true;
  json->end(outcome);
  out.close();
  ASSERT_EQ(json_document_problem(sink.text), "") << sink.text;
  const Json doc = Json::parse(sink.text);
  const Json& plan = doc["plan"];
  EXPECT_EQ(plan["size_before"], 2000);
  EXPECT_EQ(plan["size_after"], 2000 + GROUP_TABLE_SIZE);
  ASSERT_EQ(plan["changes"].size(), p.plan.changes.size());
  const Json& table = plan["changes"][3];
  EXPECT_EQ(table["offset"], 2000);
  EXPECT_EQ(table["length"], GROUP_TABLE_SIZE);
  EXPECT_EQ(table["what"], "table 5 (Rules)");
  EXPECT_EQ(table["reason"], "delete");
  // An empty code becomes null in the document, not an empty string.
  EXPECT_TRUE(table["code"].is_null());
  // Two digits for each byte and no cut: 776 bytes give 1552 zeros.
  EXPECT_EQ(table["old"], std::string(2 * GROUP_TABLE_SIZE, '0'));
  EXPECT_EQ(plan["changes"][1]["reason"], "repair");
  EXPECT_EQ(plan["changes"][1]["code"], "chain-prev");
  // A dry run keeps the outcome "deleted"; the dry_run member and the words "would be" tell it
  // from a real deletion.
  EXPECT_EQ(doc["result"], Json::parse(R"({"outcome":"deleted","exit":0,"dry_run":true,)"
                                       R"("message":"Record ID 4097, group \"Mailbox\", type \"Font\" would be deleted."})"));
}

}  // namespace
}  // namespace kalvero::test
