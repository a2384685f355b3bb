// The names a /g or /t value comes closest to when it names no group or type,
// offered on standard error after its error line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/output.h"

namespace kalvero {

inline constexpr int SUGGESTION_LIMIT = 3;

// Edits (insert, delete, replace, swap of two neighbours) that turn one name
// into the other, ignoring ASCII case.
int name_distance(std::string_view a, std::string_view b);

// At most SUGGESTION_LIMIT names, closest first (ties in catalog order). A
// name is close when it lies within one edit per four letters of `word` (at
// least one) and at most one edit further than the closest name. Empty when
// nothing is close.
std::vector<const char*> closest_group_names(std::string_view word);

// The types a /t value is measured against: those the group given before it
// takes, or every type when no group has been given yet.
enum class TypeFamily { Any, Options, View };
std::vector<const char*> closest_type_names(std::string_view word, TypeFamily family);

// One line per name: KALVERO: did you mean "Font"?
void write_suggestions(OutputSink& standard_error, const std::vector<const char*>& names);

}  // namespace kalvero
