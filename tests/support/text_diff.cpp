/*
 * Compares two texts by line position, without realigning them, so one inserted line can make
 * those after it differ too. Both texts are split with their line breaks kept, which makes a
 * missing final break count as a difference, and the differing lines are then escaped for the
 * report.
 */
#include "support/text_diff.h"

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

}  // namespace

std::string first_differing_lines(const std::string& got, const std::string& expected, std::size_t max_lines) {
  if (got == expected) return {};
  const std::vector<std::string> a = lines_of(got), b = lines_of(expected);
  std::string report;
  std::size_t shown_lines = 0;
  // Runs to the end of the longer text, so surplus lines are reported too.
  for (std::size_t i = 0; (i < a.size() || i < b.size()) && shown_lines < max_lines; ++i) {
    if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
    report += "line " + std::to_string(i + 1) + ":\n";
    report += "  expected: " + (i < b.size() ? shown(b[i]) : std::string("(none: the text ends before it)")) + "\n";
    report += "  got:      " + (i < a.size() ? shown(a[i]) : std::string("(none: the text ends before it)")) + "\n";
    ++shown_lines;
  }
  return report;
}

}  // namespace kalvero::test
