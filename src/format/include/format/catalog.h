// The catalog of the file's names: group names, type names, the lookups of
// /g and /t, and the names under which a record of a table and slot is shown.
#pragma once

#include <array>

namespace kalvero {

// The program's version, as its banner, --version and the JSON document give it.
#define KALVERO_VERSION "1.0"
inline constexpr const char* kProgramVersion = KALVERO_VERSION;

inline constexpr int GROUP_NAME_COUNT = 22;
inline constexpr int TYPE_NAME_COUNT = 168;

// The Options types are type names 0 to 36 (= their slot in table 0); from
// here on, type name kFirstViewType + s names slot s of a view table.
inline constexpr int kFirstViewType = 37;
// Tables 1 to 6 keep a mobile twin's records in their mobile slots (bit 3
// set): mobile group kMobileGroupBase + table, whose plain type of slot s
// lives in slot s + kMobileSlotBit.
inline constexpr int kMobileGroupBase = 15;
inline constexpr int kMobileSlotBit = 8;
inline constexpr int kFirstMobileTable = 1;
inline constexpr int kLastMobileTable = 6;
constexpr bool has_mobile_twin(int table) { return table >= kFirstMobileTable && table <= kLastMobileTable; }
// The mobile group that shares table `table`'s mobile slots.
constexpr int mobile_twin_group(int table) { return kMobileGroupBase + table; }
// The table whose mobile slots a mobile group's records live in.
constexpr int mobile_group_table(int group) { return group - kMobileGroupBase; }

// 0 to 15 are also the table numbers; 16 to 21 are the mobile groups, whose
// records live in the mobile slots (bit 3 set) of tables 1 to 6.
extern const std::array<const char*, GROUP_NAME_COUNT> group_names;
// 0 to 36: Options types (= slot in table 0); 37 + s: view type of slot s.
// Empty entries hold "".
extern const std::array<const char*, TYPE_NAME_COUNT> type_names;

// Position of the last entry equal to `word` ignoring ASCII case; -1 if none.
// Empty entries never match.
int find_name(const char* word, const char* const* table, int count);
int find_group(const char* word);
int find_type(const char* word);

struct DisplayNames {
  const char* group;
  const char* type;  // "(null)" when the type has no name
};

// The group and type names a record of this table and slot is listed under:
// the very names that /g and /t take to address it again.
DisplayNames record_display_names(int table, int slot);

// The name a table's slot line shows: the type that slot holds in that
// table, and "(null)" where the table holds no such type.
const char* slot_name(int table, int slot);

}  // namespace kalvero
