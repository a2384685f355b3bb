#include "format/catalog.h"

#include <cctype>

namespace kalvero {

const std::array<const char*, GROUP_NAME_COUNT> group_names = {
    "Options",                  // 0
    "Mailbox",                  // 1
    "Address Book",             // 2
    "Address Dialog",           // 3
    "Search",                   // 4
    "Rules",                    // 5
    "Message",                  // 6
    "Store",                    // 7
    "Private Dir",              // 8
    "Rule Editor",              // 9
    "Rule Find Msg",            // 10
    "Rule Conditions",          // 11
    "Rule Actions",             // 12
    "Subject Dialog",           // 13
    "Rule Notify",              // 14
    "List",                     // 15
    "Mobile Directory Dialog",  // 16
    "Mobile Address Book",      // 17
    "Mobile Mailbox",           // 18
    "Mobile Address Dialog",    // 19
    "Mobile Search",            // 20
    "Mobile Store",             // 21
};

// Entries 0 to 36 are the Options types, equal to their slot in table 0.
// From 37 on, entry 37 + s names slot s of a view table: twelve families of
// eight, each even family followed by its mobile variant.
const std::array<const char*, TYPE_NAME_COUNT> type_names = {
    "Font",  // 0
    "Printer Device Mode",  // 1
    "Printer Device Names",  // 2
    "Quick Icon",  // 3
    "Frame Position",  // 4
    "Opt Max Set",  // 5
    "Mail Option",  // 6
    "Message Option",  // 7
    "Folder Option",  // 8
    "Confirmation",  // 9
    "Set Password",  // 10
    "Notify Inbox",  // 11
    "Notify Folder",  // 12
    "Notify BBoard",  // 13
    "Attachment Path",  // 14
    "Save Path",  // 15
    "Archive Path",  // 16
    "Import Path",  // 17
    "Font Option",  // 18
    "Spell Check",  // 19
    "Print Option",  // 20
    "Save Option",  // 21
    "Rule Option",  // 22
    "Prepare Option",  // 23
    "Last Rule MEID",  // 24
    "Last Run Rule Date",  // 25
    "Last Run Rule Time",  // 26
    "Empty Msg Log Date",  // 27
    "Empty Trash Date",  // 28
    "User Name",  // 29
    "Post Office Name",  // 30
    "Phone Prefix",  // 31
    "Admin Tools",  // 32
    "Backup Mailbox Date",  // 33
    "Check Mailbox Date",  // 34
    "Optimize Mailbox Date",  // 35
    "Forms Path",  // 36
    "Generic Pane Info",  // 37, slot 0
    "Generic Window Position",  // 38, slot 1
    "Generic Column Info",  // 39, slot 2
    "Generic Search Column Info",  // 40, slot 3
    "Generic Sort Order Info",  // 41, slot 4
    "Generic Collapsed Row",  // 42, slot 5
    "Generic Search Collapsed Row",  // 43, slot 6
    "",  // 44, slot 7: kind 7 has no name
    "Generic Mobile Pane Info",  // 45, slot 8
    "Generic Mobile Window Pos",  // 46, slot 9
    "Generic Mobile Column Info",  // 47, slot 10
    "Generic Mobile Search Col Info",  // 48, slot 11
    "Generic Mobile Sort Order Info",  // 49, slot 12
    "Generic Mobile Collapsed Row",  // 50, slot 13
    "Generic Mobile Srch Coll. Row",  // 51, slot 14
    "",  // 52, slot 15: kind 7 has no name
    "Container Pane Info",  // 53, slot 16
    "Container Window Position",  // 54, slot 17
    "Container Column Info",  // 55, slot 18
    "Container Search Column Info",  // 56, slot 19
    "Container Sort Order Info",  // 57, slot 20
    "Container Collapsed Row",  // 58, slot 21
    "Container Search Collapsed Row",  // 59, slot 22
    "",  // 60, slot 23: kind 7 has no name
    "Container Mobile Pane Info",  // 61, slot 24
    "Container Mobile Window Pos",  // 62, slot 25
    "Container Mobile Column Info",  // 63, slot 26
    "Container Mobile Search Col Info",  // 64, slot 27
    "Container Mobile Sort Order Info",  // 65, slot 28
    "Container Mobile Collapsed Row",  // 66, slot 29
    "Container Mobile Srch Coll. Row",  // 67, slot 30
    "",  // 68, slot 31: kind 7 has no name
    "Content Pane Info",  // 69, slot 32
    "Content Window Position",  // 70, slot 33
    "Content Column Info",  // 71, slot 34
    "Content Search Column Info",  // 72, slot 35
    "Content Sort Order Info",  // 73, slot 36
    "Content Collapsed Row",  // 74, slot 37
    "Content Search Collapsed Row",  // 75, slot 38
    "",  // 76, slot 39: kind 7 has no name
    "Content Mobile Pane Info",  // 77, slot 40
    "Content Mobile Window Pos",  // 78, slot 41
    "Content Mobile Column Info",  // 79, slot 42
    "Content Mobile Search Col Info",  // 80, slot 43
    "Content Mobile Sort Order Info",  // 81, slot 44
    "Content Mobile Collapsed Row",  // 82, slot 45
    "Content Mobile Srch Coll. Row",  // 83, slot 46
    "",  // 84, slot 47: kind 7 has no name
    "Header Pane Info",  // 85, slot 48
    "Header Window Position",  // 86, slot 49
    "Header Column Info",  // 87, slot 50
    "Header Search Column Info",  // 88, slot 51
    "Header Sort Order Info",  // 89, slot 52
    "Header Collapsed Row",  // 90, slot 53
    "Header Search Collapsed Row",  // 91, slot 54
    "",  // 92, slot 55: kind 7 has no name
    "Header Mobile Pane Info",  // 93, slot 56
    "Header Mobile Window Pos",  // 94, slot 57
    "Header Mobile Column Info",  // 95, slot 58
    "Header Mobile Search Col Info",  // 96, slot 59
    "Header Mobile Sort Order Info",  // 97, slot 60
    "Header Mobile Collapsed Row",  // 98, slot 61
    "Header Mobile Srch Coll. Row",  // 99, slot 62
    "",  // 100, slot 63: kind 7 has no name
    "Item Pane Info",  // 101, slot 64
    "Item Window Position",  // 102, slot 65
    "Item Column Info",  // 103, slot 66
    "Item Search Column Info",  // 104, slot 67
    "Item Sort Order Info",  // 105, slot 68
    "Item Collapsed Row",  // 106, slot 69
    "Item Search Collapsed Row",  // 107, slot 70
    "",  // 108, slot 71: kind 7 has no name
    "Item Mobile Pane Info",  // 109, slot 72
    "Item Mobile Window Pos",  // 110, slot 73
    "Item Mobile Column Info",  // 111, slot 74
    "Item Mobile Search Col Info",  // 112, slot 75
    "Item Mobile Sort Order Info",  // 113, slot 76
    "Item Mobile Collapsed Row",  // 114, slot 77
    "Item Mobile Srch Coll. Row",  // 115, slot 78
    "",  // 116, slot 79: kind 7 has no name
    "Fake Pane Info",  // 117, slot 80
    "Fake Window Position",  // 118, slot 81
    "Fake Column Info",  // 119, slot 82
    "Fake Search Column Info",  // 120, slot 83
    "Fake Sort Order Info",  // 121, slot 84
    "Fake Collapsed Row",  // 122, slot 85
    "Fake Search Collapsed Row",  // 123, slot 86
    "",  // 124, slot 87: kind 7 has no name
    "Fake Mobile Pane Info",  // 125, slot 88
    "Fake Mobile Window Pos",  // 126, slot 89
    "Fake Mobile Column Info",  // 127, slot 90
    "Fake Mobile Search Col Info",  // 128, slot 91
    "Fake Mobile Sort Order Info",  // 129, slot 92
    "Fake Mobile Collapsed Row",  // 130, slot 93
    "Fake Mobile Srch Coll. Row",  // 131, slot 94
    "",  // 132, slot 95: kind 7 has no name
    // 133 to 167 hold no name.
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
};

static bool same_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

int find_name(const char* word, const char* const* table, int count) {
  int found = -1;
  for (int i = 0; i < count; ++i) {
    if (table[i][0] != '\0' && same_ignoring_case(word, table[i])) found = i;
  }
  return found;
}

int find_group(const char* word) { return find_name(word, group_names.data(), GROUP_NAME_COUNT); }
int find_type(const char* word) { return find_name(word, type_names.data(), TYPE_NAME_COUNT); }

static const char* or_null(const char* name) { return name[0] == '\0' ? "(null)" : name; }

DisplayNames record_display_names(int table, int slot) {
  if (table == 0) {
    return {group_names[0], or_null(slot >= 0 && slot < TYPE_NAME_COUNT ? type_names[slot] : "")};
  }
  const int view = kFirstViewType + slot;
  if (has_mobile_twin(table) && (slot & kMobileSlotBit) != 0) {
    // A mobile slot belongs to the table's mobile twin, which addresses it
    // with the plain type name of the slot without its mobile bit.
    return {group_names[mobile_twin_group(table)], or_null(type_names[view - kMobileSlotBit])};
  }
  return {group_names[table], or_null(view < TYPE_NAME_COUNT ? type_names[view] : "")};
}

const char* slot_name(int table, int slot) {
  const char* name;
  if (table == 0) {
    name = slot >= 0 && slot < kFirstViewType ? type_names[slot] : "";
  } else if (table > kLastMobileTable && (slot & kMobileSlotBit) != 0) {
    name = "";
  } else {
    name = slot >= 0 && kFirstViewType + slot < TYPE_NAME_COUNT ? type_names[kFirstViewType + slot] : "";
  }
  return or_null(name);
}

}  // namespace kalvero
