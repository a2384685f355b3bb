// The names of the option dialogs' controls, by control ID.
#include <array>
#include <cstdint>

#include "decode/control_list.h"

namespace kalvero {
namespace {

// Every named control, by ascending ID. The labels keep the dialogs' own
// spelling ("Rle Log Text 2", the doubled words).
constexpr ValueName kControlNames[] = {
    {1, "OK"},
    {2, "CANCEL"},
    {100, "General Save Desktop"},
    {101, "General Restore Desktop"},
    {102, "General Desktop"},
    {103, "General Maximized"},
    {104, "General Auto Inbox"},
    {105, "General Maximize Inbox"},
    {106, "General Maximize Messages"},
    {107, "General Status Bar"},
    {108, "General Quick Icons"},
    {109, "General Menu Help"},
    {110, "General Restore Password"},
    {111, "General General Options Help"},
    {112, "Message Reply To Sender"},
    {113, "Message Reply To All"},
    {114, "Message Options Help"},
    {115, "Message Forward History"},
    {116, "Message View Option Dialog"},
    {117, "Message View File"},
    {118, "Message Keep Text"},
    {119, "Message Keep All"},
    {120, "Message Start in Subject"},
    {121, "Message Start in Text"},
    {122, "Message Start in Address"},
    {123, "Message Start in Address Dlg"},
    {124, "Message Attachment"},
    {125, "Message Urgent"},
    {126, "Message Normal"},
    {127, "Message Low"},
    {128, "Message To"},
    {129, "Message CC"},
    {130, "Message BCC"},
    {131, "Message Message Log"},
    {132, "Message Receipt"},
    {133, "Message Reply"},
    {134, "Message Spell Check"},
    {135, "Message View"},
    {136, "Message Run"},
    {137, "Message Forward Header"},
    {138, "Message Reply Original"},
    {139, "Message Shift Click"},
    {140, "Folder Trash"},
    {141, "Folder Drafts"},
    {142, "Folder Empty Message Log After"},
    {143, "Folder MLog Days"},
    {144, "Folder Don't Empty MLog"},
    {145, "Folder Don't Empty Trash"},
    {146, "Folder Empty Trash"},
    {147, "Folder Empty Trash After"},
    {148, "Folder Trash Days"},
    {149, "Folder Last Empty Date"},
    {150, "Folder Text"},
    {151, "Folder Help"},
    {155, "Prepare Help"},
    {160, "Path Type"},
    {161, "Path Save Path"},
    {162, "Path Retain Last"},
    {163, "Path Use Default"},
    {164, "Path Browse"},
    {165, "Path Path Help"},
    {169, "General Bubble Help"},
    {170, "Message Ambiguity"},
    {180, "Config Copy Prompt"},
    {181, "Config Move Prompt"},
    {182, "Config Delete Folder Prompt"},
    {183, "Config Delete Archive Prompt"},
    {184, "Config Delete List Prompt"},
    {185, "Config Delete Message Prompt"},
    {186, "Config Delete Address Prompt"},
    {187, "Config Delete Rule Prompt"},
    {188, "Config Cancel Message Prompt"},
    {189, "Config Send Message Prompt"},
    {190, "Config Exit Mail Prompt"},
    {191, "Config Exec Rule Prompt"},
    {192, "Config Help"},
    {210, "Notify Display Status"},
    {211, "Notify Inbox Text"},
    {212, "Notify On"},
    {213, "Notify Edit Interval"},
    {214, "Notify By Window"},
    {215, "Notify By Flash"},
    {216, "Notify By Tone"},
    {217, "Notify Look String"},
    {218, "Notify Min String"},
    {219, "Notify By String"},
    {220, "Notify Idle Enable"},
    {221, "Notify Idle Time"},
    {222, "Notify Idle Min String"},
    {223, "Notify Help"},
    {230, "Password Base"},
    {231, "Password Old"},
    {232, "Password New"},
    {234, "Password Verify"},
    {238, "Password Verify Text"},
    {239, "Password Help"},
    {250, "Font For"},
    {251, "Font Choose"},
    {252, "Font Face"},
    {253, "Font Style"},
    {254, "Font Size"},
    {255, "Font Apply"},
    {256, "Font Sample"},
    {257, "Font Desc"},
    {258, "Font Help"},
    {270, "Spell Path"},
    {271, "Spell Language"},
    {272, "Spell User Path"},
    {273, "Spell Help"},
    {274, "Spell Language Used"},
    {280, "Rule Notify"},
    {281, "Rule Log"},
    {282, "Rule Log Text 1"},
    {283, "Rule Log File Size"},
    {284, "Rle Log Text 2"},
    {285, "Rule Help"},
    {286, "Rule Prefix"},
    {287, "Rule Log Path"},
    {288, "Phone Prefix Name"},
    {289, "Phone Prefix Data"},
    {290, "Phone Prefix Calling Card #"},
    {291, "Phone Prefix Add"},
    {292, "Phone Prefix Delete"},
    {293, "Phone Prefix Open"},
    {294, "Phone Prefix Help"},
    {295, "Phone Prefix New"},
    {300, "Admin Tools Backup Days"},
    {301, "Admin Tools Backup Edit"},
    {302, "Admin Tools Check Days"},
    {303, "Admin Tools Check Edit"},
    {304, "Admin Tools Optimize Days"},
    {305, "Admin Tools Optimize Edit"},
};

// Sets the size of the lookup table and the upper bound in name_control, so it must equal the last
// ID in kControlNames. A lower value stops the build at the range check below; a higher one only
// adds null entries at the table's end.
constexpr std::uint32_t kHighestNamedId = 305;

// Walks the list once, holding each ID against the one before it. Starting from 0 with a strict
// comparison rejects ID 0 as well as duplicates and IDs out of order. This matters to the table
// below: ID 0 has no place at ID - 1, and of two entries with the same ID the later would silently
// replace the earlier.
constexpr bool names_are_ascending_and_in_range() {
  std::uint32_t previous = 0;
  for (const ValueName& n : kControlNames) {
    if (n.value <= previous || n.value > kHighestNamedId) return false;
    previous = n.value;
  }
  return true;
}
static_assert(names_are_ascending_and_in_range());
// The range check can't notice a line lost from the middle, since the remaining IDs still ascend.
// This count does, and has to be changed together with the list.
static_assert(std::size(kControlNames) == 132);

// Dense lookup, indexed by ID - 1 for IDs 1 to 305; unnamed IDs hold nullptr.
constexpr auto kNameById = [] {
  // The empty braces set each pointer to nullptr, which is what marks a gap once the loop has
  // filled in the named IDs.
  std::array<const ValueName*, kHighestNamedId> table{};
  // The loop variable must stay a reference: the table keeps the address of the list's own
  // element, which lives as long as the program. For example, ID 100 fills index 99, while indexes
  // 151 to 153 stay null because no control has ID 152 to 154.
  for (const ValueName& n : kControlNames) table[n.value - 1] = &n;
  return table;
}();

}  // namespace

// Adds at most one name to the note. An ID without a name leaves the note as it was, so the caller
// gets no placeholder text.
void name_control(std::uint16_t id, Note& note) {
  // Must come before the lookup: ID 0 would wrap to a huge index, and 306 would read one past the
  // table's last index, 304.
  if (id < 1 || id > kHighestNamedId) return;
  const ValueName* n = kNameById[id - 1u];
  // Gaps inside the range end here, such as 233, which lies between two password controls.
  if (n == nullptr) return;
  note.add(n->text);
}

}  // namespace kalvero
