// Every line the program prints can be looked up in the README: each message
// of the message table, each problem of the check (its code and its words),
// and each word of a repair, what it did and why it left a problem. And every
// option of the parser's table is in the usage text, in the man page's
// OPTIONS and in the README's option table.
//
// A text is compared with the README once both have their blanks and line
// breaks folded into one blank, with the README's backticks taken out and its
// "\|" read as "|". A directive of the text (%s, %lu, %08lx, ...) stands for
// what the README writes in its place (N, <file>, "G"): from 1 to
// kWildcardLength characters that hold no "|", so that no directive spans
// two cells of a table.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/parser.h"
#include "report/messages.h"
#include "report/printer.h"
#include "report/repair.h"
#include "store/repair.h"
#include "support/run.h"

namespace kalvero::test {
namespace {

constexpr std::size_t kWildcardLength = 48;

std::string folded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '`') continue;
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '|') continue;
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      continue;
    }
    out.push_back(c);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The literal pieces of one line of a text, folded, between its directives:
// n directives make n + 1 pieces, any of them empty.
std::vector<std::string> pieces_of(std::string_view line) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      pieces.back().push_back(line[i]);
      continue;
    }
    std::size_t j = i + 1;
    while (j < line.size() && (line[j] == '-' || std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == 'l')) {
      ++j;
    }
    if (j < line.size() && line[j] == '%') {
      pieces.back().push_back('%');
    } else {
      pieces.emplace_back();
    }
    i = j;
  }
  for (std::string& piece : pieces) {
    // Fold each piece on its own, keeping a blank at either end: it stands
    // beside a directive.
    const bool front = !piece.empty() && std::isspace(static_cast<unsigned char>(piece.front()));
    const bool back = !piece.empty() && std::isspace(static_cast<unsigned char>(piece.back()));
    piece = folded(piece);
    if (piece.empty() && front) {
      piece = " ";
      continue;
    }
    if (front) piece.insert(piece.begin(), ' ');
    if (back) piece.push_back(' ');
  }
  return pieces;
}

// Whether pieces[i..] follow in `hay` after a directive that begins at `at`.
bool rest_matches(const std::string& hay, std::size_t at, const std::vector<std::string>& pieces, std::size_t i) {
  if (i == pieces.size()) return true;
  const std::string& piece = pieces[i];
  if (piece.empty()) {
    // A directive that ends the line, or two in a row: at least one more
    // character of the cell.
    if (at >= hay.size() || hay[at] == '|') return false;
    return i + 1 == pieces.size() || rest_matches(hay, at + 1, pieces, i + 1);
  }
  for (std::size_t q = hay.find(piece, at + 1); q != std::string::npos && q <= at + kWildcardLength;
       q = hay.find(piece, q + 1)) {
    if (hay.find('|', at) < q) return false;
    if (rest_matches(hay, q + piece.size(), pieces, i + 1)) return true;
  }
  return false;
}

bool line_in(const std::string& hay, std::string_view line) {
  const std::vector<std::string> pieces = pieces_of(line);
  if (pieces.size() == 1) return hay.find(pieces[0]) != std::string::npos;
  if (pieces[0].empty()) {
    // The line begins with a directive: something stands before the rest.
    if (pieces[1].empty()) return true;
    for (std::size_t q = hay.find(pieces[1], 1); q != std::string::npos; q = hay.find(pieces[1], q + 1)) {
      if (rest_matches(hay, q + pieces[1].size(), pieces, 2)) return true;
    }
    return false;
  }
  for (std::size_t q = hay.find(pieces[0]); q != std::string::npos; q = hay.find(pieces[0], q + 1)) {
    if (rest_matches(hay, q + pieces[0].size(), pieces, 1)) return true;
  }
  return false;
}

// The lines of a text that the README must hold (each line that is not
// blank), and those it lacks.
std::vector<std::string> lines_missing(const std::string& hay, std::string_view text) {
  std::vector<std::string> missing;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(from, end - from);
    if (!folded(line).empty() && !line_in(hay, line)) missing.emplace_back(line);
    from = end + 1;
  }
  return missing;
}

const std::string& readme() {
  static const std::string text = folded(read_text_file(KALVERO_SOURCE_DIR "/README.md"));
  return text;
}

void expect_in_readme(std::string_view text) {
  for (const std::string& line : lines_missing(readme(), text)) ADD_FAILURE() << "not in the README: " << line;
}

// The normaliser and the directives as wildcards, on a small README.
TEST(TextsDocumented, TheComparisonFoldsBlanksAndTakesDirectivesAsWildcards) {
  const std::string hay = folded(
      "| `Record ID N, group \"G\",\n  type \"T\" deleted.` | a \\| b |\n"
      "    KALVERO: cannot write the output: <reason>\n"
      "    CRC 0xNNNNNNNN, expected 0xNNNNNNNN\n");
  struct Case {
    const char* text;
    bool found;
  };
  const Case cases[] = {
      {"Record ID %u, group \"%s\", type \"%s\" deleted.\n", true},
      {"Record ID %u, group \"%s\", type \"%s\" restored.\n", false},
      {"a | b", true},
      {"KALVERO: cannot write the output: %s\n", true},
      {"KALVERO: cannot write the output (%s); the deletion was made.\n", false},
      {"CRC 0x%08lx, expected 0x%08lx", true},
      {"CRC   0x%08lx,\n", true},
      {"%s deleted.", true},
      // A directive spans no cell of a table.
      {"deleted.%s b", false},
      {"type \"%s\" deleted. | a", true},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_missing(hay, c.text).empty(), c.found) << c.text;
  // Each line on its own: the second is missing.
  EXPECT_EQ(lines_missing(hay, "a | b\nno such line\n\n"), std::vector<std::string>{"no such line"});
}

TEST(TextsDocumented, TheReadmeHoldsEveryMessage) {
  for (std::size_t i = 0; i < kMessageIdCount; ++i) expect_in_readme(message_text(static_cast<MessageId>(i)).text);
}

TEST(TextsDocumented, TheReadmeHoldsEveryProblemsCodeAndWords) {
  for (std::size_t i = 0; i < kProblemCodeCount; ++i) {
    const ProblemText& text = problem_text(static_cast<ProblemCode>(i));
    SCOPED_TRACE(text.code);
    expect_in_readme(text.code);
    expect_in_readme(text.message);
  }
}

// The words of a repair hold their number already written: a number no
// file gives stands for it, and becomes a directive again. Every reason a
// problem is left for has words of its own (a code's row names the reason
// for a problem nothing mends): each is asked, and each text looked up once.
TEST(TextsDocumented, TheReadmeHoldsEveryWordOfARepair) {
  constexpr std::string_view kValue = "918273645";
  std::set<std::string> texts;
  for (std::size_t step = 0; step < kRepairStepCount; ++step) {
    RepairItem item;
    item.planned = true;
    item.step = static_cast<RepairStep>(step);
    item.value = 918273645;
    std::string words = repair_action_words(item);
    for (std::size_t at = words.find(kValue); at != std::string::npos; at = words.find(kValue)) {
      words.replace(at, kValue.size(), "%lu");
    }
    texts.insert(words);
  }
  for (std::size_t left = 0; left < kRepairLeftCount; ++left) {
    RepairItem item;
    item.left = static_cast<RepairLeft>(left);
    texts.insert(repair_left_words(item));
  }
  for (const std::string& text : texts) expect_in_readme(text);
  // Every step and every reason has words of its own.
  EXPECT_EQ(texts.size(), kRepairStepCount + kRepairLeftCount);
}

// The options a text names: each "/x" that follows no letter, digit or "/".
std::set<std::string> options_named(std::string_view text) {
  std::set<std::string> options;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '/') continue;
    if (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '/')) continue;
    std::size_t j = i + 1;
    while (j < text.size() && (std::islower(static_cast<unsigned char>(text[j])) || text[j] == '?')) ++j;
    if (j > i + 1) options.emplace(text.substr(i, j - i));
  }
  return options;
}

// The first column of the README's option table.
std::set<std::string> readme_table_options() {
  const std::string text = read_text_file(KALVERO_SOURCE_DIR "/README.md");
  std::set<std::string> options;
  std::size_t at = text.find("\n| Option |");
  EXPECT_NE(at, std::string::npos) << "the README has no option table";
  if (at == std::string::npos) return options;
  for (at = text.find('\n', at + 1) + 1; at < text.size() && text[at] == '|'; at = text.find('\n', at) + 1) {
    const std::size_t end = text.find('|', at + 1);
    const std::set<std::string> cell = options_named(std::string_view(text).substr(at + 1, end - at - 1));
    options.insert(cell.begin(), cell.end());
    if (text.find('\n', at) == std::string::npos) break;
  }
  return options;
}

// The item lines of the man page's OPTIONS section, in its source: those
// that begin with the option in bold.
std::set<std::string> man_page_options() {
  const std::string text = read_text_file(KALVERO_SOURCE_DIR "/doc/kalvero.1.scd");
  std::set<std::string> options;
  const std::size_t from = text.find("\n# OPTIONS\n");
  const std::size_t to = text.find("\n# ", from + 1);
  EXPECT_NE(from, std::string::npos) << "the man page has no OPTIONS";
  if (from == std::string::npos) return options;
  for (std::size_t at = from + 1; at < to && at != 0; at = text.find('\n', at) + 1) {
    if (text[at] != '*') continue;
    const std::size_t end = text.find('\n', at);
    const std::set<std::string> item = options_named(std::string_view(text).substr(at, end - at));
    options.insert(item.begin(), item.end());
  }
  return options;
}

TEST(TextsDocumented, EveryOptionIsInTheUsageTheManPageAndTheReadme) {
  const std::set<std::string> usage = options_named(message_text(MessageId::Usage).text);
  const std::set<std::string> man = man_page_options();
  const std::set<std::string> table = readme_table_options();
  for (const OptionRow& row : option_table()) {
    const std::string option = std::string("/") + row.letter;
    EXPECT_TRUE(usage.contains(option)) << option << " is not in the usage text";
    std::vector<std::string> spellings{option};
    if (row.second != 0) spellings.push_back(option + row.second);
    for (const std::string& spelling : spellings) {
      EXPECT_TRUE(man.contains(spelling)) << spelling << " is not in the man page's OPTIONS";
      EXPECT_TRUE(table.contains(spelling)) << spelling << " is not in the README's option table";
    }
  }
}

}  // namespace
}  // namespace kalvero::test
