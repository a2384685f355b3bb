#include "support/text_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kalvero::test {

namespace {

// The lines with their line breaks, and what follows the last break.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // "a\nb" gives "a\n" and "b"; a text ending in a break gets no empty last line.
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, next - at));
    at = next;
  }
  return lines;
}

// The line between quotes, escaped, cut after 200 bytes.
std::string shown(std::string line) {
  constexpr std::size_t kMaxShown = 200;
  const bool broken = !line.empty() && line.back() == '\n';
  if (broken) line.pop_back();
  std::string s = "\"";
  // The limit counts bytes before escaping, so the shown text can be longer than 200 characters.
  for (std::size_t i = 0; i < line.size() && i < kMaxShown; ++i) {
    // Unsigned, or a byte such as 0xC3 could turn negative and print as more than two hex digits.
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == '\f') {
      s += "\\f";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    } else {
      s += static_cast<char>(c);
    }
  }
  s += '"';
  if (line.size() > kMaxShown) s += " ...";
  if (!broken) s += " (no line break after it)";
  return s;
}

// One line of the aligned texts: in both (' '), only in the expected
// text ('-') or only in the text got ('+').
struct Step {
  char mark;
  std::size_t expected_line;  // lines of each text before this one
  std::size_t got_line;
};

// Past this many cells the table of common lengths is not built: the lines
// between the common start and end show as removed, then as put in.
constexpr std::size_t kMaxCells = std::size_t{1} << 22;

// The texts aligned: their common first and last lines as they are, the
// lines between on a longest common subsequence, a change as its removed
// lines before the lines put in.
std::vector<Step> aligned(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t head = 0, tail = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
  std::vector<Step> steps;
  std::size_t i = 0, j = 0;
  const auto step = [&](char mark) {
    steps.push_back({mark, head + i, head + j});
    if (mark != '+') ++i;
    if (mark != '-') ++j;
  };
  for (std::size_t k = 0; k < head; ++k) steps.push_back({' ', k, k});
  if (n != 0 && m != 0 && n <= kMaxCells / m) {
    // common[x * (m + 1) + y]: the longest common subsequence of the lines
    // from x on and from y on.
    std::vector<std::uint32_t> common((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t x, std::size_t y) -> std::uint32_t& { return common[x * (m + 1) + y]; };
    for (std::size_t x = n; x-- > 0;) {
      for (std::size_t y = m; y-- > 0;) {
        at(x, y) = a[head + x] == b[head + y] ? at(x + 1, y + 1) + 1 : std::max(at(x + 1, y), at(x, y + 1));
      }
    }
    while (i < n && j < m) {
      if (a[head + i] == b[head + j]) {
        step(' ');
      } else {
        step(at(i + 1, j) >= at(i, j + 1) ? '-' : '+');
      }
    }
  }
  while (i < n) step('-');
  while (j < m) step('+');
  for (std::size_t k = 0; k < tail; ++k) steps.push_back({' ', head + n + k, head + m + k});
  return steps;
}

// A hunk's heading: where its lines begin in each text and how many there
// are; a side without lines names the line before them.
std::string range(std::size_t before, std::size_t count) {
  return std::to_string(count == 0 ? before : before + 1) + "," + std::to_string(count);
}

}  // namespace

std::string line_diff(const std::string& expected, const std::string& got, std::size_t context) {
  if (got == expected) return {};
  const std::vector<std::string> a = lines_of(expected), b = lines_of(got);
  const std::vector<Step> steps = aligned(a, b);
  std::string report = "--- expected\n+++ got\n";
  for (std::size_t k = 0; k < steps.size();) {
    if (steps[k].mark == ' ') {
      ++k;
      continue;
    }
    // The changes from k on that fewer than two contexts of shared lines
    // part go into one hunk.
    std::size_t last = k;
    for (std::size_t next = k + 1; next < steps.size() && next - last <= 2 * context + 1; ++next) {
      if (steps[next].mark != ' ') last = next;
    }
    const std::size_t from = k > context ? k - context : 0;
    const std::size_t to = std::min(steps.size(), last + context + 1);
    std::size_t removed = 0, added = 0;
    for (std::size_t s = from; s < to; ++s) {
      removed += steps[s].mark != '+';
      added += steps[s].mark != '-';
    }
    report += "@@ -" + range(steps[from].expected_line, removed) + " +" + range(steps[from].got_line, added) + " @@\n";
    for (std::size_t s = from; s < to; ++s) {
      const Step& st = steps[s];
      report += st.mark + shown(st.mark == '+' ? b[st.got_line] : a[st.expected_line]) + "\n";
    }
    k = to;
  }
  return report;
}

}  // namespace kalvero::test
