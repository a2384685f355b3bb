// The names offered for a /g or /t value that names nothing: the edit
// distance, the choice of candidates and their order, and that every name of
// the catalog is found again from a slip of one letter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/suggest.h"
#include "format/catalog.h"
#include "io/output.h"

namespace kalvero {
namespace {

TEST(NameDistance, Edits) {
  const struct {
    const char* a;
    const char* b;
    int distance;
  } cases[] = {
      {"", "", 0},
      {"Font", "", 4},
      {"", "Font", 4},
      {"Font", "FONT", 0},        // case is no edit
      {"Fnt", "Font", 1},         // insertion
      {"Fonts", "Font", 1},       // deletion
      {"Fant", "Font", 1},        // replacement
      {"Fnot", "Font", 1},        // two neighbours swapped
      {"oFnt", "Font", 1},
      {"kitten", "sitting", 3},
      {"Mailbox", "Mobile Mailbox", 7},
      {"ab", "ba", 1},
      {"abc", "ca", 3},           // a swap is not edited again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(name_distance(c.a, c.b), c.distance);
    EXPECT_EQ(name_distance(c.b, c.a), c.distance);
  }
}

std::vector<std::string> strings(const std::vector<const char*>& names) { return {names.begin(), names.end()}; }

TEST(ClosestNames, GroupsAndTypes) {
  enum Kind { Group, AnyType, OptionsType, ViewType };
  const struct {
    Kind kind;
    const char* word;
    std::vector<std::string> names;
  } cases[] = {
      {Group, "Mailbx", {"Mailbox"}},
      {Group, "mobile mailbx", {"Mobile Mailbox"}},
      {Group, "Rule", {"Rules"}},
      {Group, "Rule Action", {"Rule Actions"}},
      {Group, "Xyzzy", {}},
      {Group, "", {}},
      {Group, "Address", {}},  // a beginning is not a slip
      {OptionsType, "Fnt", {"Font"}},
      {OptionsType, "mail optoin", {"Mail Option"}},
      // Equally close: both, in catalog order.
      {OptionsType, "Last Run Rule Tate", {"Last Run Rule Date", "Last Run Rule Time"}},
      // One edit further than the closest still counts, two do not.
      {OptionsType, "Back Mailbox Date", {"Backup Mailbox Date", "Check Mailbox Date"}},
      {ViewType, "Contnt Column Info", {"Content Column Info"}},
      // The candidates follow the group: a view type is no Options type and
      // the other way round.
      {OptionsType, "Generic Pane Inf", {}},
      {ViewType, "Generic Pane Inf", {"Generic Pane Info"}},
      {ViewType, "Fnt", {}},
      {ViewType, "qqqqqqqqqqqqqqqq", {}},
      // Before any group every type is a candidate.
      {AnyType, "Fnt", {"Font"}},
      {AnyType, "Generic Pane Inf", {"Generic Pane Info"}},
      {AnyType, "Xyzzy", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const TypeFamily family = c.kind == OptionsType ? TypeFamily::Options
                              : c.kind == ViewType  ? TypeFamily::View
                                                    : TypeFamily::Any;
    const std::vector<const char*> found =
        c.kind == Group ? closest_group_names(c.word) : closest_type_names(c.word, family);
    EXPECT_EQ(strings(found), c.names);
  }
}

TEST(ClosestNames, AtMostThree) {
  // A type without its family is five edits from four names; the first three
  // in catalog order are offered.
  EXPECT_EQ(strings(closest_type_names("Mobile Column Info", TypeFamily::View)),
            (std::vector<std::string>{"Item Column Info", "Item Mobile Column Info", "Fake Column Info"}));
}

// Each name of the catalog, with its first, middle or last letter dropped or
// its middle two letters swapped, is offered again.
TEST(ClosestNames, EveryNameFromOneSlip) {
  auto slips = [](const std::string& name) {
    const std::size_t mid = name.size() / 2;
    std::string swapped = name;
    std::swap(swapped[mid - 1], swapped[mid]);
    return std::vector<std::string>{name.substr(1), name.substr(0, mid) + name.substr(mid + 1),
                                    name.substr(0, name.size() - 1), swapped};
  };
  auto offered = [](const std::vector<const char*>& names, const char* name) {
    for (const char* n : names) {
      if (std::string(n) == name) return true;
    }
    return false;
  };
  for (int g = 0; g < GROUP_NAME_COUNT; ++g) {
    for (const std::string& slip : slips(group_names[g])) {
      if (find_group(slip.c_str()) >= 0) continue;
      EXPECT_TRUE(offered(closest_group_names(slip), group_names[g])) << slip;
    }
  }
  for (int t = 0; t < TYPE_NAME_COUNT; ++t) {
    if (type_names[t][0] == '\0') continue;
    for (const std::string& slip : slips(type_names[t])) {
      if (find_type(slip.c_str()) >= 0) continue;
      const TypeFamily family = t <= 36 ? TypeFamily::Options : TypeFamily::View;
      EXPECT_TRUE(offered(closest_type_names(slip, family), type_names[t])) << slip;
      EXPECT_TRUE(offered(closest_type_names(slip, TypeFamily::Any), type_names[t])) << slip;
    }
  }
}

TEST(WriteSuggestions, OneLinePerName) {
  StringSink err;
  write_suggestions(err, {"Font", "Font Option"});
  EXPECT_EQ(err.text, "KALVERO: did you mean \"Font\"?\nKALVERO: did you mean \"Font Option\"?\n");
  StringSink none;
  write_suggestions(none, {});
  EXPECT_EQ(none.text, "");
}

}  // namespace
}  // namespace kalvero
