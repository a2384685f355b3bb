// The bash completion carries its own copy of the group and type names; it
// must offer exactly the names that /g and /t take, family by family.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "format/catalog.h"

namespace kalvero {
namespace {

// The quoted entries of the bash array `name=(` ... `)`, one per line.
std::vector<std::string> script_array(const std::string& script, const std::string& name) {
  std::istringstream in(script);
  std::vector<std::string> entries;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == name + "=(";
      continue;
    }
    if (line == ")") return entries;
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    if (open == std::string::npos || close == open) {
      ADD_FAILURE() << "not a quoted entry in " << name << ": " << line;
      continue;
    }
    entries.push_back(line.substr(open + 1, close - open - 1));
  }
  ADD_FAILURE() << "no array " << name;
  return entries;
}

TEST(CompletionNames, SameAsTheCatalog) {
  std::ifstream file(KALVERO_SOURCE_DIR "/completion/kalvero.bash");
  ASSERT_TRUE(file) << "no completion script";
  std::stringstream text;
  text << file.rdbuf();

  std::vector<std::string> groups(group_names.begin(), group_names.end());
  std::vector<std::string> options_types, view_types;
  for (int t = 0; t < TYPE_NAME_COUNT; ++t) {
    if (type_names[t][0] == '\0') continue;
    (t <= 36 ? options_types : view_types).push_back(type_names[t]);
  }
  EXPECT_EQ(script_array(text.str(), "_kalvero_groups"), groups);
  EXPECT_EQ(script_array(text.str(), "_kalvero_options_types"), options_types);
  EXPECT_EQ(script_array(text.str(), "_kalvero_view_types"), view_types);
}

}  // namespace
}  // namespace kalvero
