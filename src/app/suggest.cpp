/*
 * Finds the known group or type names nearest to a mistyped word and prints them as hints. Each
 * candidate is scored by edit distance, those within a limit that grows with the word are ranked,
 * and a short list is returned for `write_suggestions` to print.
 */
#include "app/suggest.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "format/catalog.h"
#include "report/messages.h"

namespace kalvero {

namespace {

char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::vector<const char*> closest(std::string_view word, const char* const* names, int first, int end) {
  // Longer words may be further off: 4 letters allow 1 edit, 6 allow 2 and 10 allow 3.
  const int limit = std::max<int>(1, static_cast<int>((word.size() + 2) / 4));
  std::vector<std::pair<int, int>> close;  // distance, position
  for (int i = first; i < end; ++i) {
    // An empty name is only one edit from a one-letter word and would otherwise be suggested for
    // it.
    if (names[i][0] == '\0') continue;
    const int d = name_distance(word, names[i]);
    if (d <= limit) close.emplace_back(d, i);
  }
  // Pairs compare by distance first and then by position, so equally close names keep their table
  // order.
  std::stable_sort(close.begin(), close.end());
  std::vector<const char*> out;
  for (const auto& [d, i] : close) {
    // A name two edits further than the closest is noise beside it.
    if (static_cast<int>(out.size()) == SUGGESTION_LIMIT || d > close.front().first + 1) break;
    out.push_back(names[i]);
  }
  return out;
}

}  // namespace

// Counts insertions, deletions, substitutions and swaps of neighbouring letters, ignoring case.
int name_distance(std::string_view a, std::string_view b) {
  // Three rows of the edit table: the row before last, the last and this one.
  const std::size_t n = b.size();
  std::vector<int> before(n + 1), last(n + 1), row(n + 1);
  for (std::size_t j = 0; j <= n; ++j) last[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= n; ++j) {
      const bool same = folded(a[i - 1]) == folded(b[j - 1]);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      // Two neighbouring letters exchanged cost one edit, so "hsow" is 1 from "show" and not 2.
      // This looks two rows back, hence the tests on `i` and `j`.
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1])) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    // Rotates the rows without copying; `row` is left with the oldest values, which the next pass
    // overwrites. The finished row is now `last`, which is why the result is read there, even when
    // `a` is empty.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[n];
}

std::vector<const char*> closest_group_names(std::string_view word) {
  return closest(word, group_names.data(), 0, GROUP_NAME_COUNT);
}

// Limiting the range keeps names of the other family out of the hints when the group already
// settles the family.
std::vector<const char*> closest_type_names(std::string_view word, TypeFamily family) {
  switch (family) {
    case TypeFamily::Options:
      return closest(word, type_names.data(), 0, kFirstViewType);
    case TypeFamily::View:
      return closest(word, type_names.data(), kFirstViewType, TYPE_NAME_COUNT);
    case TypeFamily::Any:
      break;
  }
  return closest(word, type_names.data(), 0, TYPE_NAME_COUNT);
}

void write_suggestions(OutputSink& standard_error, const std::vector<const char*>& names) {
  if (names.empty()) return;
  Output err(&standard_error);
  for (const char* name : names) {
    const MessageArg word[] = {std::string(name)};
    err.write(message_words(MessageId::DidYouMean, word));
  }
  err.flush();
}

}  // namespace kalvero
