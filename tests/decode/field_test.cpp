#include "decode/field.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/decode_support.h"

namespace kalvero {
namespace {

TEST(RecordBytes, BoundsAreCheckedWithoutWrapping) {
  const std::uint8_t d[4] = {1, 2, 3, 4};
  RecordBytes b(d, 4);
  EXPECT_TRUE(b.holds(0, 4));
  EXPECT_TRUE(b.holds(4, 0));
  EXPECT_FALSE(b.holds(1, 4));
  EXPECT_FALSE(b.holds(5, 0));
  EXPECT_FALSE(b.holds(0xFFFFFFFFull, 2));
  EXPECT_EQ(b.u32(0), 0x04030201u);
  EXPECT_EQ(b.s16(2), 0x0403);
}

TEST(RecordBytes, TextStopsAtNulWidthOrEnd) {
  const std::uint8_t d[6] = {'a', 'b', 0, 'c', 'd', 'e'};
  RecordBytes b(d, 6);
  EXPECT_EQ(b.text(0), "ab");
  EXPECT_EQ(b.text(3), "cde");
  EXPECT_EQ(b.text(3, 2), "cd");
  EXPECT_EQ(b.text(6), "");
}

// Every number kind on the same bytes: its width, its sign, and the signed
// byte widened to 16 bits; namers get the pattern with the sign widened.
TEST(FieldKinds, ReadTheirWidthWithTheirSign) {
  struct Case {
    FieldKind kind;
    std::int64_t number;
    std::uint32_t pattern;
  };
  const struct {
    std::uint8_t bytes[4];
    std::vector<Case> kinds;
  } cases[] = {
      {{0xFE, 0xFF, 0xFF, 0xFF},
       {{FieldKind::U8, 254, 0xFE},
        {FieldKind::S8, -2, 0xFFFFFFFE},
        {FieldKind::U16, 65534, 0xFFFE},
        {FieldKind::S16, -2, 0xFFFFFFFE},
        {FieldKind::U32, 4294967294, 0xFFFFFFFE},
        {FieldKind::S32, -2, 0xFFFFFFFE},
        {FieldKind::S8Widened, 65534, 0xFFFFFFFE},
        {FieldKind::Date, 4294967294, 0xFFFFFFFE}}},
      {{0x7F, 0x80, 0x00, 0x80},
       {{FieldKind::S8, 127, 0x7F},
        {FieldKind::S16, -32641, 0xFFFF807F},
        {FieldKind::S32, -2147450753, 0x8000807F},
        {FieldKind::S8Widened, 127, 0x7F},
        {FieldKind::Time, 2147516543, 0x8000807F}}},
  };
  for (const auto& c : cases) {
    const RecordBytes b(c.bytes, 4);
    for (const Case& k : c.kinds) {
      SCOPED_TRACE(static_cast<int>(k.kind));
      EXPECT_EQ(read_pattern(b, 0, k.kind), k.pattern);
      EXPECT_EQ(read_number(b, 0, k.kind), k.number);
    }
  }
  for (const FieldKind k : {FieldKind::Text, FieldKind::None}) {
    EXPECT_EQ(kind_traits(k).width, 0u);
    EXPECT_FALSE(kind_traits(k).number);
  }
}

void name_two(std::uint32_t v, Note& note) {
  if (v == 2) note.add("Two");
}

TEST(FieldRows, AreHandedOnInOrderAndStopAtTheFirstFieldThatDoesNotFit) {
  static const FieldRow rows[] = {
      {0, 2, FieldKind::S16, "Height"},
      // Styled as the sort order is: its name stands two blanks off.
      {2, 1, FieldKind::U8, "Count", Shown::Decimal, name_two, StyleKey::SortOrder},
      {3, 4, FieldKind::U32, "Big"},
  };
  const std::uint8_t d[5] = {0xF3, 0xFF, 2, 9, 9};
  StringSink sink;
  std::uint32_t offset = 520;
  {
    Output out(&sink);
    TextPrinter printer(out);
    EXPECT_FALSE(emit_fields(printer, RecordBytes(d, 5), 0, rows, offset));
  }
  EXPECT_EQ(sink.text,
            "  520      2        Height                  -13\n"
            "  522      1        Count                   2  (Two)\n");
  EXPECT_EQ(offset, 523u);
}

// The dump line's columns against the C library's, for offsets and lengths
// of every width, descriptions shorter and longer than their column (one
// longer than any table has), with and without a value, and lines that end
// at and cross the end of the output buffer.
TEST(FieldRows, ColumnsMatchTheCLibraryForAnyWidth) {
  const std::string long_label(300, 'L');
  const std::string labels[] = {"Top", "Bounding Rect - Bottom", "Window Handle of Object!", "A description longer than 24",
                                long_label};
  const std::uint32_t numbers[] = {0, 9, 1234567, 12345678, 4294967295u};
  const std::string lead(Output::kFirstBuffer - 500, '.');
  std::string expected = lead;
  StringSink sink;
  {
    Output out(&sink);
    out.write(lead);
    TextPrinter printer(out);
    for (const std::string& label : labels) {
      for (const bool value : {true, false}) {
        const FieldRow row{0, 2, value ? FieldKind::S16 : FieldKind::None, label.c_str()};
        for (const std::uint32_t n : numbers) {
          Field f;
          f.row = &row;
          f.offset = n;
          f.length = n / 3;
          f.number = -123;
          printer.field(f);
          char line[512];
          std::snprintf(line, sizeof line, value ? "  %-7u  %-6u   %-24s%d\n" : "  %-7u  %-6u   %s\n", n, n / 3,
                        label.c_str(), -123);
          expected += line;
        }
      }
    }
  }
  EXPECT_EQ(sink.text, expected);
}

// A comparison shows each value as its dump line does, whatever the length
// of the description before it.
TEST(FieldRows, AComparedValueIsTheOneItsDumpLineShows) {
  for (const std::string& label : {std::string("Top"), std::string(30, 'L')}) {
    SCOPED_TRACE(label);
    const FieldRow row{0, 2, FieldKind::S16, label.c_str()};
    Field a, b;
    a.row = b.row = &row;
    a.offset = b.offset = 40;
    a.number = -123;
    b.number = 7;
    StringSink sink;
    {
      Output out(&sink);
      TextPrinter printer(out);
      printer.compare_field(&a, &b);
    }
    char line[128];
    std::snprintf(line, sizeof line, "  %-7u  %-7u  %-24s%s  ->  %s\n", 40u, 40u, label.c_str(), "-123", "7");
    EXPECT_EQ(sink.text, line);
  }
}

// Offsets one line after another as a dump shows them: small steps across
// every change of the last two digits and of the count of digits, no step,
// steps back and long jumps.
TEST(FieldRows, OffsetsOfConsecutiveLinesMatchTheCLibrary) {
  std::vector<std::uint32_t> offsets;
  for (const std::uint32_t start : {0u, 90u, 990u, 9999990u, 99999990u, 4294967200u}) {
    for (std::uint32_t at = start, step = 0; at >= start && at - start < 150; at += step % 4, ++step) {
      offsets.push_back(at);
    }
  }
  offsets.insert(offsets.end(), {12532, 12531, 12600, 5, 5, 4, 100, 199, 200, 4294967295u, 0, 10, 9});
  const FieldRow row{0, 2, FieldKind::U16, "Top"};
  std::string expected;
  StringSink sink;
  {
    Output out(&sink);
    TextPrinter printer(out);
    for (const std::uint32_t at : offsets) {
      Field f;
      f.row = &row;
      f.offset = at;
      f.length = 2;
      f.number = 7;
      printer.field(f);
      char line[128];
      std::snprintf(line, sizeof line, "  %-7u  %-6u   %-24s%d\n", at, 2u, "Top", 7);
      expected += line;
    }
  }
  EXPECT_EQ(sink.text, expected);
}

// Texts, quoted and bare, of every length around the room a line keeps for
// its value, up to one far longer, before and across the buffer's end.
TEST(FieldRows, TextsOfAnyLengthMatchTheCLibrary) {
  const std::string lead(Output::kFirstBuffer - 2000, '.');
  const std::string letters(400, 'x');
  std::string expected = lead;
  StringSink sink;
  {
    Output out(&sink);
    out.write(lead);
    TextPrinter printer(out);
    for (const Shown shown : {Shown::Quoted, Shown::Decimal}) {
      const FieldRow row{0, 32, FieldKind::Text, "Column Title", shown};
      for (std::size_t n = 0; n <= 70; ++n) {
        for (const std::size_t size : {n, n + 330}) {
          Field f;
          f.row = &row;
          f.offset = 2095170;
          f.length = 32;
          f.text = std::string_view(letters).substr(0, size);
          printer.field(f);
          char line[512];
          const std::string text(f.text);
          std::snprintf(line, sizeof line, shown == Shown::Quoted ? "  %-7u  %-6u   %-24s\"%s\"\n" : "  %-7u  %-6u   %-24s%s\n",
                        2095170u, 32u, "Column Title", text.c_str());
          expected += line;
        }
      }
    }
  }
  EXPECT_EQ(sink.text, expected);
}

}  // namespace
}  // namespace kalvero

namespace kalvero {
namespace {

// The output's own formatter against the C library's, over every kind of
// conversion the reports use.
TEST(OutputFormat, MatchesTheCLibrary) {
  struct Case {
    const char* format;
    long a;
    unsigned long b;
  };
  static const Case cases[] = {
      {"  %-7lu  %lu\n", 0, 4294967295ul}, {"%-5ld|%lu", -2147483647 - 1, 0},
      {"%ld %lx", 2147483647, 0xdeadbeeful}, {"%08lx %04lx", 0, 0xabcul},
  };
  for (const Case& c : cases) {
    char expected[128];
    std::snprintf(expected, sizeof expected, c.format, c.a, c.b);
    StringSink sink;
    {
      Output out(&sink);
      out.printf(c.format, c.a, c.b);
    }
    EXPECT_EQ(sink.text, expected) << c.format;
  }
  const int ints[] = {0, 1, -1, 32767, -32768, 65535, 9, -9, 123456};
  const char* int_formats[] = {"%d|", "%u|", "%x|", "%04x|", "%02d|", "%-6u|", "%-2d|", "%-4u+%u|"};
  for (const char* f : int_formats) {
    for (int v : ints) {
      char expected[64];
      std::snprintf(expected, sizeof expected, f, v, v);
      StringSink sink;
      {
        Output out(&sink);
        out.printf(f, v, v);
      }
      EXPECT_EQ(sink.text, expected) << f << " " << v;
    }
  }
  StringSink sink;
  {
    Output out(&sink);
    out.printf("%-23s|%-6s|%s|%*s%s|%c%%", "Options", "Mobile Directory Dialog", "", 3, "", "x", 'y');
  }
  EXPECT_EQ(sink.text, "Options                |Mobile Directory Dialog||   x|y%");
}

// The number writers against the C library at every change in the count of
// digits, at the ends of the ranges, with widths and runs of blanks that end
// at and cross the buffer's end.
TEST(OutputFormat, NumbersMatchTheCLibrary) {
  std::vector<std::uint64_t> values = {0, 0xFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull, ~0ull};
  for (std::uint64_t p = 1; p != 0 && p <= ~0ull / 10; p *= 10) values.insert(values.end(), {p - 1, p, p + 1});
  for (unsigned b = 1; b < 64; ++b) values.insert(values.end(), {(1ull << b) - 1, 1ull << b});
  for (std::size_t fill = Output::kFirstBuffer - 40; fill < Output::kFirstBuffer + 2; fill += 7) {
    const std::string lead(fill, '.');
    std::string expected = lead;
    StringSink sink;
    {
      Output out(&sink);
      out.write(lead);
      for (const std::uint64_t v : values) {
        char text[128];
        const auto s = static_cast<long long>(v);
        std::snprintf(text, sizeof text, "%-7llu|%-21lld|%llx|%08llx|%020llx|", static_cast<unsigned long long>(v), s,
                      static_cast<unsigned long long>(v), static_cast<unsigned long long>(v & 0xFFFF),
                      static_cast<unsigned long long>(v));
        expected += text;
        out.write_unsigned(v, 7);
        out.put('|');
        out.write_signed(s, 21);
        out.put('|');
        out.write_hex(v);
        out.put('|');
        out.write_hex(v & 0xFFFF, 8);
        out.put('|');
        out.write_hex(v, 20);
        out.put('|');
        out.blanks(static_cast<std::size_t>(v % 131));
        expected.append(static_cast<std::size_t>(v % 131), ' ');
      }
    }
    ASSERT_EQ(sink.text, expected) << "after " << fill << " bytes";
  }
}

TEST(OutputFormat, LongTextsAndFailedWritesAreHandled) {
  const std::string long_text(200000, 'a');
  StringSink sink;
  {
    Output out(&sink);
    out.printf("<%s>", long_text.c_str());
    EXPECT_TRUE(out.flush());
  }
  EXPECT_EQ(sink.text, "<" + long_text + ">");
  StringSink failing;
  failing.fail_writes();
  Output out(&failing);
  out.printf("%s", "x");
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.close());
}

}  // namespace
}  // namespace kalvero
