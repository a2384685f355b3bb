// The names of the option dialogs' controls, by control ID.
#include <array>
#include <cstdint>

#include "decode/control_list.h"

namespace kalvero {
namespace {

// Every named control, by ascending ID. Each text is the whole annotation that
// follows the ID on its line, newline included; OK and CANCEL take three
// blanks where every other name takes one. The labels keep the dialogs' own
// spelling ("Rle Log Text 2", the doubled words).
constexpr ValueName kControlNames[] = {
    {1, "   (OK)\n"},
    {2, "   (CANCEL)\n"},
    {100, " (General Save Desktop)\n"},
    {101, " (General Restore Desktop)\n"},
    {102, " (General Desktop)\n"},
    {103, " (General Maximized)\n"},
    {104, " (General Auto Inbox)\n"},
    {105, " (General Maximize Inbox)\n"},
    {106, " (General Maximize Messages)\n"},
    {107, " (General Status Bar)\n"},
    {108, " (General Quick Icons)\n"},
    {109, " (General Menu Help)\n"},
    {110, " (General Restore Password)\n"},
    {111, " (General General Options Help)\n"},
    {112, " (Message Reply To Sender)\n"},
    {113, " (Message Reply To All)\n"},
    {114, " (Message Options Help)\n"},
    {115, " (Message Forward History)\n"},
    {116, " (Message View Option Dialog)\n"},
    {117, " (Message View File)\n"},
    {118, " (Message Keep Text)\n"},
    {119, " (Message Keep All)\n"},
    {120, " (Message Start in Subject)\n"},
    {121, " (Message Start in Text)\n"},
    {122, " (Message Start in Address)\n"},
    {123, " (Message Start in Address Dlg)\n"},
    {124, " (Message Attachment)\n"},
    {125, " (Message Urgent)\n"},
    {126, " (Message Normal)\n"},
    {127, " (Message Low)\n"},
    {128, " (Message To)\n"},
    {129, " (Message CC)\n"},
    {130, " (Message BCC)\n"},
    {131, " (Message Message Log)\n"},
    {132, " (Message Receipt)\n"},
    {133, " (Message Reply)\n"},
    {134, " (Message Spell Check)\n"},
    {135, " (Message View)\n"},
    {136, " (Message Run)\n"},
    {137, " (Message Forward Header)\n"},
    {138, " (Message Reply Original)\n"},
    {139, " (Message Shift Click)\n"},
    {140, " (Folder Trash)\n"},
    {141, " (Folder Drafts)\n"},
    {142, " (Folder Empty Message Log After)\n"},
    {143, " (Folder MLog Days)\n"},
    {144, " (Folder Don't Empty MLog)\n"},
    {145, " (Folder Don't Empty Trash)\n"},
    {146, " (Folder Empty Trash)\n"},
    {147, " (Folder Empty Trash After)\n"},
    {148, " (Folder Trash Days)\n"},
    {149, " (Folder Last Empty Date)\n"},
    {150, " (Folder Text)\n"},
    {151, " (Folder Help)\n"},
    {155, " (Prepare Help)\n"},
    {160, " (Path Type)\n"},
    {161, " (Path Save Path)\n"},
    {162, " (Path Retain Last)\n"},
    {163, " (Path Use Default)\n"},
    {164, " (Path Browse)\n"},
    {165, " (Path Path Help)\n"},
    {169, " (General Bubble Help)\n"},
    {170, " (Message Ambiguity)\n"},
    {180, " (Config Copy Prompt)\n"},
    {181, " (Config Move Prompt)\n"},
    {182, " (Config Delete Folder Prompt)\n"},
    {183, " (Config Delete Archive Prompt)\n"},
    {184, " (Config Delete List Prompt)\n"},
    {185, " (Config Delete Message Prompt)\n"},
    {186, " (Config Delete Address Prompt)\n"},
    {187, " (Config Delete Rule Prompt)\n"},
    {188, " (Config Cancel Message Prompt)\n"},
    {189, " (Config Send Message Prompt)\n"},
    {190, " (Config Exit Mail Prompt)\n"},
    {191, " (Config Exec Rule Prompt)\n"},
    {192, " (Config Help)\n"},
    {210, " (Notify Display Status)\n"},
    {211, " (Notify Inbox Text)\n"},
    {212, " (Notify On)\n"},
    {213, " (Notify Edit Interval)\n"},
    {214, " (Notify By Window)\n"},
    {215, " (Notify By Flash)\n"},
    {216, " (Notify By Tone)\n"},
    {217, " (Notify Look String)\n"},
    {218, " (Notify Min String)\n"},
    {219, " (Notify By String)\n"},
    {220, " (Notify Idle Enable)\n"},
    {221, " (Notify Idle Time)\n"},
    {222, " (Notify Idle Min String)\n"},
    {223, " (Notify Help)\n"},
    {230, " (Password Base)\n"},
    {231, " (Password Old)\n"},
    {232, " (Password New)\n"},
    {234, " (Password Verify)\n"},
    {238, " (Password Verify Text)\n"},
    {239, " (Password Help)\n"},
    {250, " (Font For)\n"},
    {251, " (Font Choose)\n"},
    {252, " (Font Face)\n"},
    {253, " (Font Style)\n"},
    {254, " (Font Size)\n"},
    {255, " (Font Apply)\n"},
    {256, " (Font Sample)\n"},
    {257, " (Font Desc)\n"},
    {258, " (Font Help)\n"},
    {270, " (Spell Path)\n"},
    {271, " (Spell Language)\n"},
    {272, " (Spell User Path)\n"},
    {273, " (Spell Help)\n"},
    {274, " (Spell Language Used)\n"},
    {280, " (Rule Notify)\n"},
    {281, " (Rule Log)\n"},
    {282, " (Rule Log Text 1)\n"},
    {283, " (Rule Log File Size)\n"},
    {284, " (Rle Log Text 2)\n"},
    {285, " (Rule Help)\n"},
    {286, " (Rule Prefix)\n"},
    {287, " (Rule Log Path)\n"},
    {288, " (Phone Prefix Name)\n"},
    {289, " (Phone Prefix Data)\n"},
    {290, " (Phone Prefix Calling Card #)\n"},
    {291, " (Phone Prefix Add)\n"},
    {292, " (Phone Prefix Delete)\n"},
    {293, " (Phone Prefix Open)\n"},
    {294, " (Phone Prefix Help)\n"},
    {295, " (Phone Prefix New)\n"},
    {300, " (Admin Tools Backup Days)\n"},
    {301, " (Admin Tools Backup Edit)\n"},
    {302, " (Admin Tools Check Days)\n"},
    {303, " (Admin Tools Check Edit)\n"},
    {304, " (Admin Tools Optimize Days)\n"},
    {305, " (Admin Tools Optimize Edit)\n"},
};

constexpr std::uint32_t kHighestNamedId = 305;

constexpr bool names_are_ascending_and_in_range() {
  std::uint32_t previous = 0;
  for (const ValueName& n : kControlNames) {
    if (n.value <= previous || n.value > kHighestNamedId) return false;
    previous = n.value;
  }
  return true;
}
static_assert(names_are_ascending_and_in_range());
static_assert(std::size(kControlNames) == 132);

// Dense lookup, indexed by ID - 1 for IDs 1 to 305; unnamed IDs end the line
// with nothing before the newline.
constexpr auto kNameById = [] {
  std::array<const char*, kHighestNamedId> table{};
  for (const char*& text : table) text = "\n";
  for (const ValueName& n : kControlNames) table[n.value - 1] = n.text;
  return table;
}();

}  // namespace

void print_control_name(Output& out, std::uint16_t id) {
  if (id >= 1 && id <= kHighestNamedId) {
    out.write(kNameById[id - 1u]);
  } else {
    out.write("\n");
  }
}

}  // namespace kalvero
