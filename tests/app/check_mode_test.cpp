// The /c mode end to end: what it prints around the problem lines, and its
// exit statuses.
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

Fixture two_records() {
  Fixture f;
  f.record({.table = 0, .slot = 3, .data = std::vector<std::uint8_t>(24, 1)});
  f.record({.table = 1, .slot = 1, .data = std::vector<std::uint8_t>(18, 2)});
  return f;
}

TEST(CheckMode, CleanDamagedAndMissingFiles) {
  TempDir dir;
  const std::string clean = dir.write("clean.cfg", two_records().build());
  RunResult r = run_binary({"/c", clean});
  EXPECT_EQ(r.out, kBanner + "Checking: " + clean + "\n\nNo problems found.\n");
  EXPECT_EQ(r.status, 0);

  // A wrong signature is a finding of the check, not a file that cannot be
  // opened; the file is never changed.
  const std::vector<std::uint8_t> bad = two_records().damage(resealed_signature(0x4444)).build();
  const std::string damaged = dir.write("damaged.cfg", bad);
  r = run_binary({"/c", "/g", "Mailbox", "/t", "Font", damaged});
  EXPECT_EQ(r.out, kBanner + "Checking: " + damaged +
                       "\n\n  0        header: signature 0x4444, expected 0x4346 (\"FC\")\n1 problem(s) found.\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(damaged), bad);

  const Fixture f = two_records();
  const std::vector<std::uint8_t> two =
      Fixture(f).damage(wrong_header_crc()).damage(wrong_table_crc(f.table_offset(1))).build();
  r = run_in_process({"/c", dir.write("two.cfg", two)});
  EXPECT_NE(r.out.find("\n2 problem(s) found.\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);

  // Neither a missing file nor a directory can be checked: status 2, as 1
  // says the check found problems.
  for (const std::string& unopenable : {(dir.path() / "none.cfg").string(), dir.path().string() + "/"}) {
    r = run_in_process({"/c", unopenable});
    EXPECT_EQ(r.out, kBanner + "Checking: " + unopenable + "\n\nFailed to open " + unopenable + "\n");
    EXPECT_EQ(r.status, 2);
  }
}

}  // namespace
}  // namespace kalvero::test
