// Every fixed layout against its rows: each row's label fits its column,
// its width matches its kind, and the rows lie in order inside the layout,
// tiling it unless the layout says it has gaps. A row that reads more bytes
// than it advances, or a table that skips or repeats a byte, misplaces every
// offset after it.
#include "decode/field_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "decode/headers.h"
#include "report/text_style.h"

namespace kalvero {
namespace {

std::vector<FieldTable> every_table() {
  std::vector<FieldTable> all(field_tables().begin(), field_tables().end());
  all.insert(all.end(), header_tables().begin(), header_tables().end());
  return all;
}

// The shown forms each kind can take.
bool shown_fits_kind(const FieldRow& row) {
  switch (row.shown) {
    case Shown::Decimal:
      return true;  // also what a block without a value keeps
    case Shown::Hex:
    case Shown::Hex0x:
      return row.kind == FieldKind::U8 || row.kind == FieldKind::U16 || row.kind == FieldKind::U32;
    case Shown::Binary:
      return row.kind == FieldKind::U16 || row.kind == FieldKind::U32;
    case Shown::Quoted:
      return row.kind == FieldKind::Text;
    case Shown::IdWithHex:
      return row.kind == FieldKind::U32;
  }
  return false;
}

}  // namespace

void PrintTo(const FieldTable& t, std::ostream* os) { *os << t.name; }

namespace {

class FieldTableRows : public testing::TestWithParam<FieldTable> {};

TEST_P(FieldTableRows, MatchTheirLayout) {
  const FieldTable& t = GetParam();
  ASSERT_FALSE(t.rows.empty());
  ASSERT_LE(t.begin, t.end);
  std::uint32_t next = t.begin;
  for (const FieldRow& row : t.rows) {
    ASSERT_NE(row.label, nullptr);
    SCOPED_TRACE(row.label);
    // The label column is 24 wide and the value needs a blank before it.
    EXPECT_GT(std::strlen(row.label), 0u);
    EXPECT_LT(std::strlen(row.label), 24u);
    EXPECT_TRUE(shown_fits_kind(row));
    const unsigned width = kind_traits(row.kind).width;
    if (width != 0) {
      // A number reads its width; a wider field shows its first bytes.
      EXPECT_GE(row.size, width);
      EXPECT_EQ(row.size % width, 0u);
    } else if (row.kind == FieldKind::Date || row.kind == FieldKind::Time) {
      EXPECT_EQ(row.size, 4u);
    }
    EXPECT_GE(row.pos, next) << "overlaps the row before it";
    if (!t.gaps) {
      EXPECT_EQ(row.pos, next) << "leaves a gap";
    }
    next = row.pos + row.size;
    EXPECT_LE(next, t.end);
  }
  // A row sized at run time (size 0) covers whatever the layout gives it.
  if (!t.gaps && t.rows.back().size != 0) {
    EXPECT_EQ(next, t.end) << "leaves the layout's end uncovered";
  }
}

std::string table_test_name(const testing::TestParamInfo<FieldTable>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, FieldTableRows, testing::ValuesIn(every_table()), table_test_name);

// A style key names one field: every key but Plain is the style of exactly
// one row, and every style leaves room between a value and its name.
TEST(FieldStyles, EachKeyNamesOneRow) {
  std::array<int, kStyleKeyCount> rows{};
  for (const FieldTable& t : every_table()) {
    for (const FieldRow& row : t.rows) ++rows[static_cast<std::size_t>(row.style)];
  }
  for (std::size_t k = 0; k < kStyleKeyCount; ++k) {
    if (k != static_cast<std::size_t>(StyleKey::Plain)) {
      EXPECT_EQ(rows[k], 1) << "style key " << k;
    }
    const TextStyle& style = text_style(static_cast<StyleKey>(k));
    EXPECT_GE(style.gap, 1u) << "style key " << k;
    for (const ValueGap& g : style.value_gaps) EXPECT_GE(g.gap, 1u) << "style key " << k;
  }
}

}  // namespace
}  // namespace kalvero
