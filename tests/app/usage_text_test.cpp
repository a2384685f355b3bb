// The usage text /? prints, line by line. Each line below belongs to the
// option it tells of, or to none when every mode shares it; the lines of an
// option the program does not take (yet) are absent from the text, every
// other line is there, in this order. The entries that name several modes
// (/g, /t, /n, /y) name only the modes the program takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/parser.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero {
namespace {

// Runs the program with /? and compares what it prints with a table of expected lines, narrowed to
// the options the parser takes. The option table supplies the letters, with j added by hand; a
// line is expected when its owner is 0 or one of those letters. The printed text is cut at its
// line feeds and compared with the expected lines by index, so the order of the rows below is part
// of what is tested. The same letters then have to turn up among the owners of the expected lines.
struct UsageLine {
  char owner;  // the option's letter, or 0 for a line of none
  // Held without its line feed, as lines_of returns the printed lines. Blanks count, since the two
  // are compared character for character.
  const char* text;
};

// clang-format off
const UsageLine kUsageLines[] = {
    {0,   "KALVERO [/s [/g <group name> /t <data type>]  |  /l  |  /c  |"},
    {'f', "         /f <other filename> [/g <group name> /t <data type>]  |"},
    {'a', "         /a <new filename> [/n]  |"},
    {'w', "         /w <new filename> [/n]  |"},
    {'r', "         /r [/y] [/n]  |"},
    {'i', "         /i <other filename> [/g <group name> /t <data type>] [/y] [/n]  |"},
    {'e', "         /e \"<field>=<value>\" [/n]  /g <group name> /t <data type>  |"},
    {'u', "         /u [/n]  /g <group name> /t <data type>   |"},
    {'d', "         /d [/n]  /g <group name> /t <data type>   |  /?]"},
    {0,   "        [/j] [/o <output filename>][<configuration filename> ...]"},
    {0,   ""},
    {0,   "SUGGESTION: Use the /l option to get group and type names of existing"},
    {0,   "records to use with the /s or /d option."},
    {0,   ""},
    {0,   "Command-line options:"},
    {'?', "   /?               Show this help screen."},
    {'c', "   /c               Check the config file for damage: CRCs, record"},
    {'c', "                    headers, directory slots and the record chain."},
    {'g', "   /g <group name>  Specify record with <group name>. Required with /d and /u,"},
    {'g', "                    optional with /s and /f.  If > 1 word, enclose in quotes."},
    {'d', "   /d               Delete record specified with /g <group name>"},
    {'d', "                    /t <data type>."},
    {'u', "   /u               Restore the newest deleted copy of the record specified"},
    {'u', "                    with /g <group name> /t <data type>."},
    {'e', "   /e <field>=<v>   Set a field of the record specified with /g and /t to <v>,"},
    {'e', "                    <field> named as the dump names it; a text that changes"},
    {'e', "                    the record's length writes a new version of the record."},
    {'i', "   /i <filename>    Take records from another file: the one named with /g and"},
    {'i', "                    /t, or every record missing or damaged here; /y also those"},
    {'i', "                    that differ."},
    {'r', "   /r               Repair what /c finds and the file itself proves; with /y"},
    {'r', "                    also set aside records that cannot be read."},
    {'w', "   /w <filename>    Write a clean copy: every record the file proves, laid out"},
    {'w', "                    anew; the file itself is not changed."},
    {'a', "   /a <filename>    Write a copy to share: every text replaced, every offset"},
    {'a', "                    and every problem kept; the file itself is not changed."},
    {'f', "   /f <filename>    Compare with another configuration file, record by"},
    {'f', "                    record and field by field."},
    {'j', "   /j               Write the results as one JSON document instead of text."},
    {'l', "   /l               List names of all records present in the config"},
    {'l', "                    file.  Use this option to get group and type names of"},
    {'l', "                    existing records to use with /s or /d option."},
    {'n', "   /n               With /d, /u or /r: show the changes the run would make,"},
    {'n', "                    and make none."},
    {'y', "   /y               With /r: also set aside records that cannot be read."},
    {'o', "   /o <filename>    Output results info to file <filename>.  Default is"},
    {'o', "                    output to screen.  /ov <filename> is the same."},
    {'s', "   /s               Show record specified with /g <group name> /t <data type>."},
    {'s', "                    If not specified, output full dump of all records present"},
    {'s', "                    in file."},
    {'t', "   /t <data type>   Specify record with <data type>. Required with /d and /u,"},
    {'t', "                    optional with /s and /f.  If > 1 word, enclose in quotes."},
    {0,   "   <filename>       Name of Dorvel configuration file to process."},
    {0,   "                    Default is file named \"dorvel.cfg\" in the"},
    {0,   "                    current working directory."},
    {0,   "                    Several names: each file in turn. - reads standard input."},
    {0,   "   --               Every later argument is a file name."},
    {0,   "   --files-from=F   Read file names from F, one a line (- standard input)."},
    {0,   "   --jobs=N         Handle up to N files at once (default: one per core)."},
    {0,   "   --null           With --files-from: each name ends with a NUL byte."},
    {0,   "   --help           Show this help screen, as /? does."},
    {0,   "   --version        Show the program's name and version, and nothing else."},
};
// clang-format on

// /j is taken off the line before the parser sees it: it is no row of the
// option table, though the program takes it.
std::set<char> options_taken() {
  std::set<char> letters{'j'};
  // Only the first letter of a row is taken: a two-letter spelling such as /ov needs no owner of
  // its own. Being a set, it holds a letter once even if several rows share it.
  for (const OptionRow& row : option_table()) letters.insert(row.letter);
  return letters;
}

// Cuts the text at each line feed and leaves the feed out. Two feeds in a row give an empty line,
// while characters after the last feed are dropped: "a\n\nb" gives "a" and "". The caller
// therefore checks separately that the text ends with a feed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST(UsageText, HoldsTheLinesOfTheOptionsTakenAndNoOthers) {
  const std::set<char> taken = options_taken();
  std::vector<std::string> expected;
  std::set<char> owners;
  for (const UsageLine& line : kUsageLines) {
    // The skip comes before both insertions below, so owners holds only options that are taken and
    // have a line here.
    if (line.owner != 0 && taken.count(line.owner) == 0) continue;
    expected.emplace_back(line.text);
    owners.insert(line.owner);
  }
  const test::RunResult help = test::run_in_process({"/?"});
  // With a start position of 0, rfind can match only at the very beginning. The test stops here on
  // a mismatch, because the substr below assumes the banner is there to be cut off.
  ASSERT_EQ(help.out.rfind(test::kBanner, 0), 0u);
  const std::string usage = help.out.substr(test::kBanner.size());
  // back() below needs at least one character.
  ASSERT_FALSE(usage.empty());
  // Without this, an unfinished last line would be lost in lines_of and never be compared.
  EXPECT_EQ(usage.back(), '\n');
  const std::vector<std::string> printed = lines_of(usage);
  // Runs to the longer of the two lists, so a surplus line on either side is reported against
  // "(none)". With 3 lines printed and 4 expected, i = 3 compares "(none)" with the fourth.
  for (std::size_t i = 0; i < std::max(printed.size(), expected.size()); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(i < printed.size() ? printed[i] : "(none)", i < expected.size() ? expected[i] : "(none)");
    if (i < printed.size()) {
      // Keeps each printed line within 78 bytes, the line feed not counted.
      EXPECT_LE(printed[i].size(), 78u) << printed[i];
    }
  }
  // Every option the program takes tells of itself.
  for (const char letter : taken) EXPECT_EQ(owners.count(letter), 1u) << "/" << letter;
}

}  // namespace
}  // namespace kalvero
