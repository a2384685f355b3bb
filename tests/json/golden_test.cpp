// The documents /j writes for the bundled example file, against the expected
// documents in tests/golden/example (kept indented for reading; compared as
// JSON, member order included): the listing, the full dump, the check, one
// record of every decoder, and a deletion and its dry run on a copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/json_doc.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

const std::string kGolden = KALVERO_SOURCE_DIR "/tests/golden/example/";

// The first differences of two documents, as JSON Patch operations.
std::string differences(const Json& got, const Json& want) {
  const nlohmann::json patch = nlohmann::json::diff(nlohmann::json(want), nlohmann::json(got));
  std::string s;
  for (std::size_t i = 0; i < patch.size() && i < 5; ++i) s += patch[i].dump().substr(0, 300) + "\n";
  return s;
}

void expect_document(const RunResult& r, int status, const std::string& want, const std::string& what) {
  EXPECT_EQ(r.status, status) << what;
  ASSERT_EQ(json_document_problem(r.out), "") << what;
  const Json got = Json::parse(r.out), expected = Json::parse(want);
  EXPECT_TRUE(got == expected) << what << " differs:\n" << differences(got, expected);
}

TEST(ExampleJsonGolden, WholeDocuments) {
  const struct {
    const char* golden;
    const char* mode;
  } cases[] = {{"list.json", "/l"}, {"dump.json", "/s"}, {"check.json", "/c"}};
  for (const auto& c : cases) {
    const RunResult r = run_binary({"/j", c.mode, "examples/dorvel.cfg"}, KALVERO_SOURCE_DIR);
    expect_document(r, 0, read_text_file(kGolden + c.golden), c.golden);
  }
}

// show.json holds, for one record of every decoder, a line
// "### <group>|<type>" and then the document of /j /s /g <group> /t <type>.
TEST(ExampleJsonGolden, OneRecordOfEveryDecoder) {
  const std::string all = read_text_file(kGolden + "show.json");
  ASSERT_EQ(all.compare(0, 4, "### "), 0);
  std::size_t at = 0, shown = 0;
  while (at < all.size()) {
    const std::size_t eol = all.find('\n', at);
    const std::string names = all.substr(at + 4, eol - at - 4);
    const std::size_t bar = names.find('|');
    ASSERT_NE(bar, std::string::npos) << names;
    std::size_t next = all.find("\n### ", eol);
    next = next == std::string::npos ? all.size() : next + 1;
    const RunResult r = run_binary(
        {"/s", "/g", names.substr(0, bar), "/t", names.substr(bar + 1), "/j", "examples/dorvel.cfg"}, KALVERO_SOURCE_DIR);
    expect_document(r, 0, all.substr(eol + 1, next - eol - 1), names);
    ++shown;
    at = next;
  }
  EXPECT_EQ(shown, 17u);
}

TEST(ExampleJsonGolden, DeletionOnACopy) {
  TempDir dir;
  std::filesystem::copy_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg", dir.path() / "dorvel.cfg");
  const RunResult r = run_binary({"/j", "/d", "/g", "Mailbox", "/t", "Content Column Info", "dorvel.cfg"},
                                 dir.path().string());
  expect_document(r, 0, read_text_file(kGolden + "delete.json"), "delete.json");
}

TEST(ExampleJsonGolden, DryRunOfADeletionOnACopy) {
  TempDir dir;
  std::filesystem::copy_file(KALVERO_SOURCE_DIR "/examples/dorvel.cfg", dir.path() / "dorvel.cfg");
  const RunResult r = run_binary({"/j", "/n", "/d", "/g", "Mailbox", "/t", "Content Column Info", "dorvel.cfg"},
                                 dir.path().string());
  expect_document(r, 0, read_text_file(kGolden + "dry_run.json"), "dry_run.json");
}

}  // namespace
}  // namespace kalvero::test
