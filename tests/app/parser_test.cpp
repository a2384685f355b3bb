// The command line: flags, selection, configuration path, error and error
// text for a table of command lines, each parsed, then given its /o file and
// its file check (of list mode, of /f and of lines without a mode) as the
// driver does, on files held in memory; for a line refused before any file
// is touched, also the whole run's output.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/line_files.h"
#include "app/parser.h"
#include "support/fixture.h"
#include "support/memory_fs.h"
#include "support/report_text.h"
#include "support/run.h"

namespace kalvero {
namespace {

using test::Fixture;
using test::kBanner;
using test::MemoryFileSystem;

// The directory "@" stands for, in memory: a file name, not an option, on
// every platform.
#if defined(_WIN32)
const std::string kDir = "M:\\mem\\line";
#else
const std::string kDir = "/mem/line";
#endif

constexpr std::uint32_t S = OPT_SHOW, D = OPT_DELETE, H = OPT_HELP, F = OPT_FULL_DUMP, L = OPT_LIST,
                        G = OPT_GROUP_GIVEN, T = OPT_TYPE_GIVEN, C = OPT_CHECK, Cmp = OPT_COMPARE,
                        N = OPT_DRY_RUN, U = OPT_UNDELETE, R = OPT_REPAIR, Y = OPT_YES;

// What lies at <dir>/dorvel.cfg, the path the run starts with.
enum class CfgFile { Valid, Missing, WrongSignature, Version2003, Version2001, ThreeBytes, FourBytes, Empty };

std::vector<std::uint8_t> cfg_bytes(CfgFile kind) {
  switch (kind) {
    case CfgFile::Valid:
      return Fixture().record({.table = 0, .slot = 0, .data = std::vector<std::uint8_t>(50, 0)}).build();
    case CfgFile::WrongSignature:
      return Fixture().damage(test::resealed_signature(0x4643)).build();  // "CF"
    case CfgFile::Version2003:
      return Fixture().damage(test::resealed_version(2003)).build();
    case CfgFile::Version2001:
      return Fixture().damage(test::resealed_version(2001)).build();
    case CfgFile::ThreeBytes:
      return {'F', 'C', 0xD2};
    case CfgFile::FourBytes:
      return {'F', 'C', 0xD2, 0x07};  // signature and version 2002, nothing more
    case CfgFile::Empty:
    case CfgFile::Missing:
      break;
  }
  return {};
}

// The line's error, or 0 for a line that is right.
struct Verdict {
  Verdict(int) {}
  Verdict(MessageId id) : error(id) {}
  std::optional<MessageId> error;
};
constexpr MessageId Invalid = MessageId::InvalidArgument, Missing = MessageId::MissingArgument,
                    Incompatible = MessageId::IncompatibleArguments, NotFound = MessageId::FileNotFound,
                    Unopenable = MessageId::UnableToOpen, NotConfiguration = MessageId::NotConfiguration;

struct ParseCase {
  const char* name;
  // "@" stands for the temporary directory, in the arguments and
  // in the expected texts.
  std::vector<std::string> args;
  CfgFile file;
  std::uint32_t flags;
  int group;
  int type;
  Verdict result;
  std::string text;
  std::string config_path = "@/dorvel.cfg";
  bool output_opened = false;
  // For a line refused before any file is touched: the line a whole run
  // prints after the banner, with status 2, nothing on standard error and no
  // file opened or created. Empty for a line that is only parsed.
  std::string run_prints = "";
};

const std::string kCfg = "@/dorvel.cfg";

const std::string kLongArgument = "/x" + std::string(70, 'a');
const std::string kLongName = "@/" + std::string(90, 'n') + ".cfg";

const ParseCase kCases[] = {
    // Help.
    {"no_arguments", {}, CfgFile::Missing, 0, -1, -1, 0, ""},
    {"help", {"/?"}, CfgFile::Missing, H, -1, -1, 0, ""},
    {"help_dash", {"-?"}, CfgFile::Missing, H, -1, -1, 0, ""},
    {"help_with_trailing_letter", {"/?x"}, CfgFile::Missing, 0, -1, -1, Invalid, "/?x"},
    {"help_before_list_skips_file_check", {"/?", "/l"}, CfgFile::Missing, H | L, -1, -1, 0, ""},
    {"help_after_all_modes", {"/s", "/d", "/l", "/?"}, CfgFile::Missing, H | S | D | L, -1, -1, 0, ""},
    {"help_with_bad_output", {"/?", "/o"}, CfgFile::Missing, H, -1, -1, Missing, "output filename"},

    // List mode and the file check.
    {"list", {"/l"}, CfgFile::Valid, L, -1, -1, 0, ""},
    {"list_dash_upper", {"-L"}, CfgFile::Valid, L, -1, -1, 0, ""},
    {"list_slash_upper", {"/L"}, CfgFile::Valid, L, -1, -1, 0, ""},
    {"list_repeated", {"/l", "-l"}, CfgFile::Valid, L, -1, -1, 0, ""},
    {"list_longer_word", {"/list"}, CfgFile::Valid, 0, -1, -1, Invalid, "/list"},
    {"list_missing_file", {"/l"}, CfgFile::Missing, L, -1, -1, NotFound, "@/dorvel.cfg"},
    // "File not found" only where no file is; a file that is there says why
    // it cannot be used.
    {"list_wrong_signature", {"/l"}, CfgFile::WrongSignature, L, -1, -1, NotConfiguration, "@/dorvel.cfg"},
    {"list_version_2003", {"/l"}, CfgFile::Version2003, L, -1, -1, NotConfiguration, "@/dorvel.cfg"},
    {"list_version_2001", {"/l"}, CfgFile::Version2001, L, -1, -1, NotConfiguration, "@/dorvel.cfg"},
    {"list_three_byte_file", {"/l"}, CfgFile::ThreeBytes, L, -1, -1, NotConfiguration, "@/dorvel.cfg"},
    {"list_empty_file", {"/l"}, CfgFile::Empty, L, -1, -1, NotConfiguration, "@/dorvel.cfg"},
    {"list_directory", {"/l", "@"}, CfgFile::Valid, L, -1, -1, Unopenable, "@ (Is a directory)", "@"},
    {"list_below_a_plain_file", {"/l", "@/dorvel.cfg/x"}, CfgFile::Valid, L, -1, -1, NotFound,
     "@/dorvel.cfg/x", "@/dorvel.cfg/x"},
    {"no_mode_file_not_a_configuration", {"@/dorvel.cfg"}, CfgFile::Version2003, 0, -1, -1, NotConfiguration,
     "@/dorvel.cfg"},
    {"list_four_byte_file_passes_check", {"/l"}, CfgFile::FourBytes, L, -1, -1, 0, ""},
    {"list_long_missing_path", {"/l", kLongName}, CfgFile::Valid, L, -1, -1, NotFound, kLongName,
     kLongName},
    // In list mode the selection is parsed but neither compared nor made
    // slot-relative.
    {"list_selection_not_compared", {"/l", "/g", "Options", "/t", "Generic Pane Info"}, CfgFile::Valid,
     L | G | T, 0, 37, 0, ""},
    {"list_selection_keeps_type_index", {"/l", "/g", "Mailbox", "/t", "Content Column Info"}, CfgFile::Valid,
     L | G | T, 1, 71, 0, ""},
    // One of /g and /t without the other is missing its pair, though the
    // listing and the check take no record.
    {"list_group_without_type", {"/l", "/g", "Mailbox"}, CfgFile::Valid, L | G, 1, -1, Missing, "/t <data type>",
     kCfg, false, "ERROR: Missing command line argument: /t <data type>.\n"},
    {"list_type_without_group", {"/l", "/t", "Font"}, CfgFile::Valid, L | T, -1, 0, Missing, "/g <group name>",
     kCfg, false, "ERROR: Missing command line argument: /g <group name>.\n"},
    {"check_group_without_type", {"/c", "/g", "Options"}, CfgFile::Valid, C | G, 0, -1, Missing, "/t <data type>",
     kCfg, false, "ERROR: Missing command line argument: /t <data type>.\n"},
    {"check_type_without_group", {"/c", "/t", "Font"}, CfgFile::Missing, C | T, -1, 0, Missing, "/g <group name>",
     kCfg, false, "ERROR: Missing command line argument: /g <group name>.\n"},
    {"list_unknown_group", {"/l", "/g", "Nowhere"}, CfgFile::Valid, L | G, -1, -1, Invalid,
     "Nowhere"},

    // Comparison: both files probed, no other mode beside it, the selection
    // checked as for /s.
    {"compare", {"/f", "@/other.cfg"}, CfgFile::Valid, Cmp, -1, -1, 0, ""},
    {"compare_dash_upper", {"-F", "@/other.cfg"}, CfgFile::Valid, Cmp, -1, -1, 0, ""},
    {"compare_without_name", {"/f"}, CfgFile::Valid, 0, -1, -1, Missing, "<other filename>"},
    {"compare_option_for_name", {"/f", "/l"}, CfgFile::Valid, 0, -1, -1, Missing, "<other filename>"},
    {"compare_other_missing", {"/f", "@/none.cfg"}, CfgFile::Valid, Cmp, -1, -1, NotFound, "@/none.cfg"},
    {"compare_config_missing", {"/f", "@/other.cfg"}, CfgFile::Missing, Cmp, -1, -1, NotFound,
     "@/dorvel.cfg"},
    {"compare_config_wrong_signature", {"/f", "@/other.cfg"}, CfgFile::WrongSignature, Cmp, -1, -1,
     NotConfiguration, "@/dorvel.cfg"},
    {"compare_and_show", {"/f", "@/other.cfg", "/s"}, CfgFile::Valid, Cmp | S | F, -1, -1,
     Incompatible, "/f and /s"},
    {"compare_and_delete", {"/d", "/f", "@/other.cfg"}, CfgFile::Valid, Cmp | D, -1, -1, Incompatible,
     "/f and /d"},
    {"compare_and_list", {"/l", "/f", "@/other.cfg"}, CfgFile::Valid, Cmp | L, -1, -1, Incompatible,
     "/f and /l"},
    {"compare_and_check", {"/c", "/f", "@/other.cfg"}, CfgFile::Valid, Cmp | C, -1, -1, Incompatible,
     "/f and /c"},
    {"compare_one_record", {"/f", "@/other.cfg", "/g", "Mailbox", "/t", "Content Column Info"}, CfgFile::Valid,
     Cmp | G | T, 1, 34, 0, ""},
    {"compare_group_without_type", {"/f", "@/other.cfg", "/g", "Options"}, CfgFile::Valid, Cmp | G, 0, -1,
     Missing, "/t <data type>"},
    {"compare_mismatched_selection", {"/f", "@/other.cfg", "/g", "Options", "/t", "Content Column Info"},
     CfgFile::Valid, Cmp | G | T, 0, 34, Incompatible, "<group name> and <data type>"},

    // No mode: the file check, then the usage text.
    {"file_name_alone", {"@/other.cfg"}, CfgFile::Missing, 0, -1, -1, 0, "", "@/other.cfg"},
    {"file_name_alone_missing", {"@/none.cfg"}, CfgFile::Valid, 0, -1, -1, NotFound, "@/none.cfg",
     "@/none.cfg"},
    {"selection_without_mode", {"/g", "Options", "/t", "Font"}, CfgFile::Valid, G | T, 0, 0, 0, ""},
    {"selection_without_mode_not_compared", {"/g", "Mailbox", "/t", "Font"}, CfgFile::Valid, G | T, 1, 0, 0, ""},
    {"selection_without_mode_keeps_type_index", {"/g", "Mailbox", "/t", "Content Column Info"}, CfgFile::Valid,
     G | T, 1, 71, 0, ""},
    {"selection_without_mode_missing_file", {"/g", "Options", "/t", "Font"}, CfgFile::Missing, G | T, 0, 0,
     NotFound, "@/dorvel.cfg"},

    // File names and POSIX absolute paths.
    // A second file name is an error, not a name that replaces the first.
    // Several names: the first is the file a run of one file would take,
    // probed first; the others follow it in turn.
    {"file_name_twice", {"/l", "@/none.cfg", "@/other.cfg"}, CfgFile::Valid, L, -1, -1, NotFound, "@/none.cfg",
     "@/none.cfg"},
    {"file_name_twice_around_the_mode", {"@/other.cfg", "/l", "@/none.cfg"}, CfgFile::Valid, L, -1, -1, 0, "",
     "@/other.cfg"},
    {"file_name_twice_without_a_mode", {"@/other.cfg", "@/dorvel.cfg"}, CfgFile::Valid, 0, -1, -1, 0, "",
     "@/other.cfg"},
    {"file_name_twice_same_name", {"/c", "@/dorvel.cfg", "@/dorvel.cfg"}, CfgFile::Valid, C, -1, -1, 0, "",
     "@/dorvel.cfg"},
    // An unquoted name of two words: its second word is taken for a file
    // name, the first of the two.
    {"unquoted_type_then_file_name", {"/d", "/g", "Options", "/t", "Font", "Option", "@/dorvel.cfg"},
     CfgFile::Valid, D | G | T, 0, 0, 0, "", "Option"},
    // "--" ends the options: every later argument is a file name.
    {"dashes_end_the_options", {"/l", "--", "/s"}, CfgFile::Valid, L, -1, -1, NotFound, "/s", "/s"},
    {"dashes_then_dash_name", {"/c", "--", "-x"}, CfgFile::Valid, C, -1, -1, 0, "", "-x"},
    {"dashes_then_redirection_is_a_name", {"/c", "--", ">out"}, CfgFile::Valid, C, -1, -1, 0, "", ">out"},
    {"dashes_alone", {"--"}, CfgFile::Valid, 0, -1, -1, 0, ""},
    {"dashes_then_help_is_a_name", {"/l", "--", "/?"}, CfgFile::Valid, L, -1, -1, NotFound, "/?", "/?"},
    // "-" names standard input, as a file and as the other file of /f.
    {"dash_is_standard_input", {"/c", "-"}, CfgFile::Valid, C, -1, -1, 0, "", "-"},
    {"compare_with_standard_input", {"/f", "-"}, CfgFile::Valid, Cmp, -1, -1, NotFound, "-"},
    // The /o file's name is no configuration file name.
    {"output_name_is_no_second_file_name", {"/l", "@/other.cfg", "/o", "@/out.txt"}, CfgFile::Valid, L, -1, -1, 0,
     "", "@/other.cfg", true},
    {"absolute_path_is_file_name", {"/s", "/tmp/x/dorvel.cfg"}, CfgFile::Missing, S | F, -1, -1, 0, "",
     "/tmp/x/dorvel.cfg"},
    {"absolute_path_checked_in_list_mode", {"/l", "@/x/dorvel.cfg"}, CfgFile::Valid, L, -1, -1,
     NotFound, "@/x/dorvel.cfg", "@/x/dorvel.cfg"},
    {"absolute_path_as_group_name", {"/s", "/g", "/tmp/x/Mailbox"}, CfgFile::Valid, S | G, -1, -1,
     Invalid, "/tmp/x/Mailbox"},

    // Show mode.
    {"show_alone", {"/s"}, CfgFile::Missing, S | F, -1, -1, 0, ""},
    {"show_dash_upper", {"-S"}, CfgFile::Missing, S | F, -1, -1, 0, ""},
    {"show_before_file_name", {"/s", "@/other.cfg"}, CfgFile::Missing, S | F, -1, -1, 0, "", "@/other.cfg"},
    {"show_longer_word", {"/show"}, CfgFile::Valid, 0, -1, -1, Invalid, "/show"},
    {"show_selection", {"/s", "/g", "Options", "/t", "Font"}, CfgFile::Missing, S | G | T, 0, 0, 0, ""},
    {"trailing_show_dumps_everything", {"/g", "Options", "/t", "Font", "/s"}, CfgFile::Missing, S | F | G | T, 0, 0,
     0, ""},
    {"show_before_empty_argument", {"/g", "Options", "/t", "Font", "/s", ""}, CfgFile::Missing, S | F | G | T, 0,
     0, 0, "", ""},
    {"letters_and_names_ignore_case", {"-S", "/G", "mailbox", "-t", "CONTENT column INFO"}, CfgFile::Missing,
     S | G | T, 1, 34, 0, ""},
    {"show_group_without_type", {"/s", "/g", "Options"}, CfgFile::Missing, S | G, 0, -1, Missing,
     "/t <data type>"},
    {"show_type_without_group", {"/s", "/t", "Font"}, CfgFile::Missing, S | T, -1, 0, Missing,
     "/g <group name>"},

    // Delete mode.
    {"delete_alone", {"/d"}, CfgFile::Valid, D, -1, -1, Missing, "/g <group name> /t <data type>"},
    {"delete_selection", {"/d", "/g", "Options", "/t", "Font"}, CfgFile::Missing, D | G | T, 0, 0, 0, ""},
    {"delete_type_without_group", {"-D", "/t", "Font"}, CfgFile::Valid, D | T, -1, 0, Missing,
     "/g <group name>"},
    {"delete_longer_word", {"/del"}, CfgFile::Valid, 0, -1, -1, Invalid, "/del"},

    // Name arguments.
    {"group_joined_to_name", {"/s", "/gMailbox"}, CfgFile::Valid, S, -1, -1, Invalid, "/gMailbox"},
    {"group_followed_by_type_option", {"/s", "/g", "/t", "Font"}, CfgFile::Valid, S, -1, -1, Missing,
     "<group name>"},
    {"group_at_end", {"/s", "/g"}, CfgFile::Valid, S, -1, -1, Missing, "<group name>"},
    {"group_empty_name", {"/s", "/g", ""}, CfgFile::Valid, S, -1, -1, Missing, "<group name>"},
    {"type_at_end", {"/s", "/g", "Options", "/t"}, CfgFile::Valid, S | G, 0, -1, Missing,
     "<data type>"},
    {"type_followed_by_option", {"/s", "/g", "Options", "/t", "-l"}, CfgFile::Valid, S | G, 0, -1,
     Missing, "<data type>"},
    {"unknown_group_stops_the_walk", {"/s", "/g", "Nowhere", "/t", "Font"}, CfgFile::Valid, S | G, -1, -1,
     Invalid, "Nowhere"},
    {"unknown_type", {"/s", "/g", "Options", "/t", "Fonts"}, CfgFile::Valid, S | G | T, 0, -1,
     Invalid, "Fonts"},
    {"type_one_word_of_three", {"/s", "/g", "Mailbox", "/t", "Content", "Column", "Info"}, CfgFile::Valid,
     S | G | T, 1, -1, Invalid, "Content"},
    {"long_invalid_argument_kept_whole", {kLongArgument}, CfgFile::Valid, 0, -1, -1, Invalid,
     kLongArgument},

    // Group and type must agree; the type becomes a slot number.
    {"view_group_options_type", {"/s", "/g", "Mailbox", "/t", "Font"}, CfgFile::Valid, S | G | T, 1, 0,
     Incompatible, "<group name> and <data type>"},
    {"options_group_view_type", {"/s", "/g", "Options", "/t", "Generic Pane Info"}, CfgFile::Valid, S | G | T, 0,
     0, Incompatible, "<group name> and <data type>"},
    {"view_group_quoted_type", {"/s", "/g", "Mailbox", "/t", "Content Column Info"}, CfgFile::Missing, S | G | T,
     1, 34, 0, ""},
    {"view_group_first_slot", {"/s", "/g", "Rules", "/t", "generic pane info"}, CfgFile::Missing, S | G | T, 5, 0,
     0, ""},
    {"view_group_highest_named_slot", {"/s", "/g", "List", "/t", "Fake Mobile Srch Coll. Row"}, CfgFile::Missing,
     S | G | T, 15, 94, 0, ""},
    {"options_last_type", {"/d", "/g", "Options", "/t", "Forms Path"}, CfgFile::Missing, D | G | T, 0, 36, 0, ""},
    // A mobile group keeps the slot number of the plain type; the table and
    // the mobile slot are worked out by whoever addresses the record.
    {"mobile_group_plain_type", {"/s", "/g", "Mobile Mailbox", "/t", "Content Column Info"}, CfgFile::Missing,
     S | G | T, 18, 34, 0, ""},
    // A mobile type in a mobile group would name the mobile slot of the
    // mobile slot: another record.
    {"mobile_group_mobile_type", {"/d", "/g", "mobile directory dialog", "/t", "Generic Mobile Pane Info"},
     CfgFile::Missing, D | G | T, 16, 8, Incompatible, "<group name> and <data type>"},
    // "Mobile Mailbox" with "Container Mobile Column Info" would add the
    // mobile bit a second time and address table 3, slot 34 (Address Dialog,
    // Content Column Info in the example file): the file named is not so
    // much as opened.
    {"mobile_group_mobile_type_shown", {"/s", "/g", "Mobile Mailbox", "/t", "Container Mobile Column Info"},
     CfgFile::Missing, S | G | T, 18, 26, Incompatible, "<group name> and <data type>"},
    {"mobile_group_mobile_type_shown_on_a_file",
     {"/s", "/g", "Mobile Mailbox", "/t", "Container Mobile Column Info", kCfg}, CfgFile::Valid, S | G | T, 18, 26,
     Incompatible, "<group name> and <data type>", kCfg, false,
     "ERROR: Incompatible command line arguments: <group name> and <data type>.\n"},
    {"mobile_group_mobile_type_deleted_on_a_file",
     {"/d", "/g", "Mobile Mailbox", "/t", "Container Mobile Column Info", kCfg}, CfgFile::Valid, D | G | T, 18, 26,
     Incompatible, "<group name> and <data type>", kCfg, false,
     "ERROR: Incompatible command line arguments: <group name> and <data type>.\n"},
    {"mobile_group_mobile_type_compared",
     {"/f", "@/other.cfg", "/g", "Mobile Store", "/t", "Fake Mobile Srch Coll. Row"}, CfgFile::Valid, Cmp | G | T, 21,
     94, Incompatible, "<group name> and <data type>"},
    {"mobile_group_last_plain_type", {"/d", "/g", "Mobile Search", "/t", "Fake Search Collapsed Row"},
     CfgFile::Missing, D | G | T, 20, 86, 0, ""},
    // A plain group takes a mobile type: the slot it names.
    {"plain_group_mobile_type", {"/d", "/g", "Mailbox", "/t", "Generic Mobile Pane Info"}, CfgFile::Missing,
     D | G | T, 1, 8, 0, ""},
    {"mobile_group_options_type", {"/s", "/g", "Mobile Store", "/t", "Font"}, CfgFile::Missing, S | G | T, 21, 0,
     Incompatible, "<group name> and <data type>"},

    // A table number and a slot number address that slot as they are.
    {"numbers_show", {"/s", "/g", "0", "/t", "40"}, CfgFile::Missing, S | G | T, 0, 40, 0, ""},
    {"numbers_delete_highest", {"/d", "/g", "15", "/t", "127"}, CfgFile::Missing, D | G | T, 15, 127, 0, ""},
    {"numbers_leading_zeros", {"/s", "/g", "003", "/t", "0008"}, CfgFile::Missing, S | G | T, 3, 8, 0, ""},
    {"numbers_table_out_of_range", {"/s", "/g", "16", "/t", "0"}, CfgFile::Valid, S | G, -1, -1,
     Invalid, "16"},
    {"numbers_slot_out_of_range", {"/s", "/g", "1", "/t", "128"}, CfgFile::Valid, S | G | T, 1, -1,
     Invalid, "128"},
    {"numbers_far_out_of_range", {"/s", "/g", "99999999999999999999999"}, CfgFile::Valid, S | G, -1, -1,
     Invalid, "99999999999999999999999"},
    {"numbers_signed_is_a_name", {"/s", "/g", "+3"}, CfgFile::Valid, S | G, -1, -1, Invalid, "+3"},
    {"numbers_table_with_type_name", {"/s", "/g", "1", "/t", "Generic Pane Info"}, CfgFile::Missing, S | G | T, 1,
     37, Incompatible, "<group name> and <data type>"},
    {"numbers_group_name_with_slot", {"/d", "/g", "Options", "/t", "3"}, CfgFile::Missing, D | G | T, 0, 3,
     Incompatible, "<group name> and <data type>"},
    {"numbers_name_replaces_number", {"/s", "/g", "3", "/g", "Options", "/t", "Font"}, CfgFile::Missing, S | G | T,
     0, 0, 0, ""},
    {"numbers_list_checked", {"/l", "/g", "200"}, CfgFile::Valid, L | G, -1, -1, Invalid, "200"},
    {"numbers_list_not_compared", {"/l", "/g", "3", "/t", "Font"}, CfgFile::Valid, L | G | T, 3, 0, 0, ""},

    {"repeated_group_replaces", {"/s", "/g", "Mailbox", "/g", "Options", "/t", "Font"}, CfgFile::Missing,
     S | G | T, 0, 0, 0, ""},
    {"repeated_type_replaces", {"/s", "/g", "Options", "/t", "Generic Pane Info", "/t", "Font"}, CfgFile::Missing,
     S | G | T, 0, 0, 0, ""},

    // The check: no file probe, the selection ignored, no other mode beside it.
    {"check", {"/c"}, CfgFile::Valid, C, -1, -1, 0, ""},
    {"check_upper_dash", {"-C"}, CfgFile::Valid, C, -1, -1, 0, ""},
    {"check_longer_word", {"/check"}, CfgFile::Valid, 0, -1, -1, Invalid, "/check"},
    {"check_missing_file_not_probed", {"/c"}, CfgFile::Missing, C, -1, -1, 0, ""},
    {"check_wrong_signature_not_probed", {"/c"}, CfgFile::WrongSignature, C, -1, -1, 0, ""},
    {"check_selection_ignored", {"/c", "/g", "Mailbox", "/t", "Font"}, CfgFile::Valid, C | G | T, 1, 0, 0, ""},
    {"check_and_show", {"/c", "/s"}, CfgFile::Valid, C | S | F, -1, -1, Incompatible, "/c and /s"},
    {"check_and_delete", {"/d", "/c"}, CfgFile::Valid, C | D, -1, -1, Incompatible, "/c and /d"},
    {"check_and_list", {"/l", "/c"}, CfgFile::Valid, C | L, -1, -1, Incompatible, "/c and /l", kCfg, false,
     "ERROR: Incompatible command line arguments: /c and /l.\n"},
    {"check_show_and_delete", {"/c", "/s", "/d"}, CfgFile::Valid, C | S | D, -1, -1, Incompatible,
     "/s and /d"},
    {"check_after_help", {"/?", "/c"}, CfgFile::Valid, H | C, -1, -1, 0, ""},

    // Modes that exclude each other; checked before the file and the names.
    {"show_and_delete", {"/s", "/d", "/g", "Mailbox", "/t", "Content Column Info"}, CfgFile::Valid,
     S | D | G | T, 1, 71, Incompatible, "/s and /d"},
    {"show_and_list", {"/s", "/l"}, CfgFile::Missing, S | L, -1, -1, Incompatible, "/s and /l"},
    {"delete_and_list", {"/l", "/d"}, CfgFile::Missing, D | L, -1, -1, Incompatible, "/d and /l"},
    {"all_three", {"/s", "/l", "/d"}, CfgFile::Missing, S | D | L, -1, -1, Incompatible,
     "/s, /d, and /l"},
    {"all_three_trailing_show", {"/l", "/d", "/s"}, CfgFile::Missing, S | F | D | L, -1, -1,
     Incompatible, "/s, /d, and /l"},
    // A mode that stands alone is named first, then the first other mode in
    // the table's order; the three that clash together win over it.
    {"check_compare_and_show", {"/c", "/f", "@/other.cfg", "/s"}, CfgFile::Valid, C | Cmp | S | F, -1, -1,
     Incompatible, "/f and /s"},
    {"every_mode", {"/c", "/l", "/s", "/d", "/f", "@/other.cfg"}, CfgFile::Valid, C | L | S | D | Cmp, -1, -1,
     Incompatible, "/s, /d, and /l"},

    // The dry run: with /d only, checked after the clashes of the modes; by
    // itself a line without a mode, whose file is probed.
    {"dry_run_delete", {"/n", "/d", "/g", "Mailbox", "/t", "Content Column Info"}, CfgFile::Missing, N | D | G | T, 1,
     34, 0, ""},
    {"dry_run_dash_upper_after", {"/d", "/g", "Options", "/t", "Font", "-N"}, CfgFile::Missing, N | D | G | T, 0, 0, 0,
     ""},
    {"dry_run_delete_without_selection", {"/n", "/d"}, CfgFile::Missing, N | D, -1, -1, Missing,
     "/g <group name> /t <data type>"},
    {"dry_run_alone", {"/n"}, CfgFile::Valid, N, -1, -1, 0, ""},
    {"dry_run_alone_missing_file", {"/n"}, CfgFile::Missing, N, -1, -1, NotFound, "@/dorvel.cfg"},
    {"dry_run_longer_word", {"/no", "/d"}, CfgFile::Missing, 0, -1, -1, Invalid, "/no"},
    {"dry_run_and_show", {"/n", "/s"}, CfgFile::Missing, N | S | F, -1, -1, Incompatible, "/n and /s"},
    {"dry_run_and_show_record", {"/s", "/g", "Options", "/t", "Font", "/n"}, CfgFile::Missing, N | S | G | T, 0, 0,
     Incompatible, "/n and /s"},
    {"dry_run_and_list", {"/l", "-n"}, CfgFile::Missing, N | L, -1, -1, Incompatible, "/n and /l"},
    {"dry_run_and_check", {"/n", "/c"}, CfgFile::Missing, N | C, -1, -1, Incompatible, "/n and /c"},
    {"dry_run_and_compare", {"/n", "/f", "@/other.cfg"}, CfgFile::Missing, N | Cmp, -1, -1, Incompatible,
     "/n and /f"},
    {"dry_run_clash_of_modes_first", {"/n", "/d", "/s"}, CfgFile::Missing, N | D | S | F, -1, -1, Incompatible,
     "/s and /d"},
    {"dry_run_alone_mode_clash_first", {"/n", "/c", "/d"}, CfgFile::Missing, N | C | D, -1, -1, Incompatible,
     "/c and /d"},
    {"dry_run_after_help", {"/?", "/n", "/s"}, CfgFile::Missing, H | N | S | F, -1, -1, 0, ""},
    // /n's clashes are told before those of a mode told last, as before /r's.
    {"dry_run_undelete_and_show", {"/n", "/u", "/s"}, CfgFile::Missing, N | U | S | F, -1, -1, Incompatible,
     "/n and /s", kCfg, false, "ERROR: Incompatible command line arguments: /n and /s.\n"},
    {"dry_run_repair_and_show", {"/n", "/r", "/s"}, CfgFile::Missing, N | R | S | F, -1, -1, Incompatible,
     "/n and /s", kCfg, false, "ERROR: Incompatible command line arguments: /n and /s.\n"},

    // The repair stands alone beside every other mode, after the clashes of
    // the modes before it; /y goes with /r only.
    {"repair_and_show", {"/r", "/s"}, CfgFile::Missing, R | S | F, -1, -1, Incompatible, "/r and /s", kCfg, false,
     "ERROR: Incompatible command line arguments: /r and /s.\n"},
    {"repair_and_list", {"/l", "-R"}, CfgFile::Missing, R | L, -1, -1, Incompatible, "/r and /l", kCfg, false,
     "ERROR: Incompatible command line arguments: /r and /l.\n"},
    {"repair_and_compare", {"/r", "/f", "x.cfg"}, CfgFile::Missing, R | Cmp, -1, -1, Incompatible, "/r and /f", kCfg,
     false, "ERROR: Incompatible command line arguments: /r and /f.\n"},
    {"repair_and_delete", {"/r", "/d", "/g", "Options", "/t", "Font"}, CfgFile::Missing, R | D | G | T, 0, 0,
     Incompatible, "/r and /d", kCfg, false, "ERROR: Incompatible command line arguments: /r and /d.\n"},
    {"repair_clash_of_modes_first", {"/r", "/c", "/l"}, CfgFile::Missing, R | C | L, -1, -1, Incompatible,
     "/c and /l", kCfg, false, "ERROR: Incompatible command line arguments: /c and /l.\n"},
    {"yes_and_check", {"/y", "/c"}, CfgFile::Missing, Y | C, -1, -1, Incompatible, "/y and /c", kCfg, false,
     "ERROR: Incompatible command line arguments: /y and /c.\n"},
    {"yes_and_show", {"/y", "/s"}, CfgFile::Missing, Y | S | F, -1, -1, Incompatible, "/y and /s", kCfg, false,
     "ERROR: Incompatible command line arguments: /y and /s.\n"},
    {"dry_run_before_list", {"/n", "/l"}, CfgFile::Missing, N | L, -1, -1, Incompatible, "/n and /l", kCfg, false,
     "ERROR: Incompatible command line arguments: /n and /l.\n"},
    {"yes_alone", {"-Y"}, CfgFile::Missing, Y, -1, -1, Missing, "/r", kCfg, false,
     "ERROR: Missing command line argument: /r.\n"},
    {"yes_and_dry_run", {"/y", "/n"}, CfgFile::Missing, Y | N, -1, -1, Missing, "/r", kCfg, false,
     "ERROR: Missing command line argument: /r.\n"},

    // The undeletion stands alone too, after the clashes of the modes before
    // it, and needs a whole selection.
    {"undelete_and_show", {"/u", "/s", kCfg}, CfgFile::Valid, U | S, -1, -1, Incompatible, "/u and /s", kCfg,
     false, "ERROR: Incompatible command line arguments: /u and /s.\n"},
    {"undelete_and_list", {"/l", "-U", kCfg}, CfgFile::Valid, U | L, -1, -1, Incompatible, "/u and /l", kCfg, false,
     "ERROR: Incompatible command line arguments: /u and /l.\n"},
    {"check_and_undelete", {"/c", "/u", kCfg}, CfgFile::Valid, U | C, -1, -1, Incompatible, "/u and /c", kCfg, false,
     "ERROR: Incompatible command line arguments: /u and /c.\n"},
    {"undelete_and_compare", {"/u", "/f", "other.cfg", kCfg}, CfgFile::Valid, U | Cmp, -1, -1, Incompatible,
     "/u and /f", kCfg, false, "ERROR: Incompatible command line arguments: /u and /f.\n"},
    {"delete_and_undelete", {"/d", "/u", "/g", "Options", "/t", "Font", kCfg}, CfgFile::Valid, U | D | G | T, 0, 0,
     Incompatible, "/u and /d", kCfg, false, "ERROR: Incompatible command line arguments: /u and /d.\n"},
    {"undelete_clash_of_show_and_delete_first", {"/u", "/s", "/d", kCfg}, CfgFile::Valid, U | S | D, -1, -1,
     Incompatible, "/s and /d", kCfg, false, "ERROR: Incompatible command line arguments: /s and /d.\n"},
    {"undelete_clash_of_check_and_list_first", {"/u", "/c", "/l", kCfg}, CfgFile::Valid, U | C | L, -1, -1,
     Incompatible, "/c and /l", kCfg, false, "ERROR: Incompatible command line arguments: /c and /l.\n"},
    {"undelete_alone", {"/u", kCfg}, CfgFile::Valid, U, -1, -1, Missing, "/g <group name> /t <data type>", kCfg,
     false, "ERROR: Missing command line argument: /g <group name> /t <data type>.\n"},
    {"undelete_group_without_type", {"/u", "/g", "Options", kCfg}, CfgFile::Valid, U | G, 0, -1, Missing,
     "/t <data type>", kCfg, false, "ERROR: Missing command line argument: /t <data type>.\n"},
    {"undelete_type_without_group", {"/u", "/t", "Font", kCfg}, CfgFile::Valid, U | T, -1, 0, Missing,
     "/g <group name>", kCfg, false, "ERROR: Missing command line argument: /g <group name>.\n"},

    // The output file.
    {"output_at_end", {"/l", "/o"}, CfgFile::Valid, L, -1, -1, Missing, "output filename"},
    {"output_alone", {"/o"}, CfgFile::Valid, 0, -1, -1, Missing, "output filename"},
    {"output_empty_name_not_a_file_name", {"/l", "/o", ""}, CfgFile::Valid, L, -1, -1, Missing,
     "output filename"},
    {"output_followed_by_option", {"/o", "/l"}, CfgFile::Valid, L, -1, -1, Missing, "output filename"},
    {"output_v_form", {"/ov", "@/out.txt", "/l"}, CfgFile::Valid, L, -1, -1, 0, "", "@/dorvel.cfg", true},
    {"output_v_form_upper", {"-OV", "@/out.txt", "/l"}, CfgFile::Valid, L, -1, -1, 0, "", "@/dorvel.cfg", true},
    {"output_name_is_not_the_file_name", {"/o", "@/out.txt"}, CfgFile::Valid, 0, -1, -1, 0, "", "@/dorvel.cfg",
     true},
    {"output_oops", {"/oops", "@/out.txt", "/l"}, CfgFile::Valid, L, -1, -1, Invalid, "/oops"},
    {"output_ovv", {"/ovv", "@/out.txt"}, CfgFile::Valid, 0, -1, -1, Invalid, "/ovv"},
    {"output_ox", {"/ox", "@/out.txt"}, CfgFile::Valid, 0, -1, -1, Invalid, "/ox"},
    {"output_then_bad_output", {"/l", "/o", "@/out.txt", "/oops"}, CfgFile::Valid, L, -1, -1,
     Invalid, "/oops", "@/dorvel.cfg", true},

    // Unknown options: only the first counts; an /o error replaces it.
    {"first_invalid_only", {"/x", "/y"}, CfgFile::Valid, 0, -1, -1, Invalid, "/x"},
    {"invalid_then_output_without_name", {"/x", "/o"}, CfgFile::Valid, 0, -1, -1, Missing,
     "output filename"},
    {"invalid_then_output", {"/x", "/o", "@/out.txt"}, CfgFile::Valid, 0, -1, -1, Invalid, "/x",
     "@/dorvel.cfg", true},
    {"invalid_then_bad_output", {"/x", "/oops"}, CfgFile::Valid, 0, -1, -1, Invalid, "/oops"},
    {"lone_slash", {"/"}, CfgFile::Valid, 0, -1, -1, Invalid, "/"},
    {"lone_dash", {"-"}, CfgFile::Valid, 0, -1, -1, NotFound, "-", "-"},

    // Redirection and pipe characters that reach the program are skipped
    // with the argument after them.
    {"redirect_skipped", {"/l", ">", "out.txt"}, CfgFile::Valid, L, -1, -1, 0, ""},
    {"redirect_joined_skipped", {"/l", ">out.txt"}, CfgFile::Valid, L, -1, -1, 0, ""},
    {"redirect_empty_target_skips_one_more", {"/l", ">", "", "@/none.cfg"}, CfgFile::Valid, L, -1, -1, 0, ""},
    {"pipe_skips_an_option", {"/l", "|", "/x"}, CfgFile::Valid, L, -1, -1, 0, ""},
    {"pipe_skips_a_mode", {"|", "/s", "/l"}, CfgFile::Valid, L, -1, -1, 0, ""},
    {"redirect_at_end", {"/l", ">"}, CfgFile::Valid, L, -1, -1, 0, ""},
    {"redirect_empty_target_at_end", {"/l", ">", ""}, CfgFile::Valid, L, -1, -1, 0, ""},
    // What a pipe hides from the options, the /o reading still sees.
    {"pipe_before_output", {"/l", "|", "/o", "@/out.txt", "@/dorvel.cfg"}, CfgFile::Valid, L, -1, -1, 0, "",
     "@/dorvel.cfg", true},
    {"show_before_redirect_is_not_last", {"/g", "Options", "/t", "Font", "/s", ">", "x"}, CfgFile::Missing,
     S | G | T, 0, 0, 0, ""},
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

std::string expand(std::string s, const std::string& dir) {
  for (std::size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + dir.size())) {
    s.replace(at, 1, dir);
  }
  return s;
}

// The line parsed, then, as the driver goes on, its /o file created and its
// files probed in `files`.
struct Parsed {
  CommandLine line;
  std::optional<MessageId> output_failure;
};
Parsed parse_and_probe(const std::vector<std::string>& args, MemoryFileSystem& files) {
  std::vector<const char*> argv{"kalvero"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  Parsed p{parse_command_line(static_cast<int>(argv.size()), argv.data(), kDir + "/dorvel.cfg"), std::nullopt};
  p.output_failure = create_output_file(p.line, files).failure;
  if (!p.output_failure && !p.line.error) probe_files(p.line, files);
  return p;
}

// The files a case starts with: its dorvel.cfg, a valid other.cfg, and the
// directory, which cannot be opened as a file.
MemoryFileSystem files_of(const ParseCase& c) {
  MemoryFileSystem files;
  if (c.file != CfgFile::Missing) files.files[kDir + "/dorvel.cfg"] = cfg_bytes(c.file);
  files.files[kDir + "/other.cfg"] = cfg_bytes(CfgFile::Valid);
  files.refused[kDir] = "Is a directory";
  return files;
}

class ParseCommandLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, FlagsSelectionResultAndText) {
  const ParseCase& c = GetParam();
#if defined(_WIN32)
  for (const std::string& a : c.args) {
    if (a.rfind("/tmp/", 0) == 0) GTEST_SKIP() << "a POSIX absolute path; on Windows a name beginning with / is an option";
  }
#endif
  const std::string& d = kDir;
  MemoryFileSystem files = files_of(c);
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(expand(a, d));
  const Parsed p = parse_and_probe(args, files);
  const CommandLine& line = p.line;

  EXPECT_EQ(line.error, c.result.error);
  EXPECT_EQ(line.error_text, expand(c.text, d));
  EXPECT_EQ(line.option_flags, c.flags) << std::hex << "0x" << line.option_flags;
  EXPECT_EQ(line.selected_group, c.group);
  EXPECT_EQ(line.selected_type, c.type);
  EXPECT_EQ(line.config_path, expand(c.config_path, d));
  EXPECT_EQ(line.output_path.has_value(), c.output_opened);
  EXPECT_EQ(p.output_failure, std::nullopt);
  EXPECT_EQ(files.outputs.count(d + "/out.txt"), c.output_opened ? 1u : 0u);

  if (c.run_prints.empty()) return;
  MemoryFileSystem run_files = files_of(c);
  const test::RunResult r = test::run_in_process(args, &run_files);
  EXPECT_EQ(r.out, kBanner + c.run_prints);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 2);
  for (const auto& [name, count] : run_files.opens) ADD_FAILURE() << name << " opened " << count << " time(s)";
  EXPECT_TRUE(run_files.outputs.empty());
  EXPECT_EQ(run_files.files, files_of(c).files);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// An /o file that cannot be used stops the run with a line for standard
// error; nothing is created or truncated.
TEST(ParseCommandLineOutput, UnusableOutputFiles) {
  const std::string& d = kDir;
  const std::vector<std::uint8_t> original = cfg_bytes(CfgFile::Valid);

  struct Case {
    std::vector<std::string> args;
    std::string failure;
  };
  const Case cases[] = {
      {{"/l", "/o", "@/nodir/out.txt"}, "ERROR: Unable to create output file: @/nodir/out.txt.\n"},
      {{"/l", "/o", "@/sub"}, "ERROR: Unable to create output file: @/sub.\n"},
      {{"/s", "/o", "@/dorvel.cfg"}, "ERROR: Output file is the configuration file: @/dorvel.cfg.\n"},
      {{"/s", "/o", "@/sub/../dorvel.cfg"}, "ERROR: Output file is the configuration file: @/sub/../dorvel.cfg.\n"},
      // The configuration file named after /o still counts.
      {{"/s", "/o", "@/dorvel.cfg", "@/sub/../dorvel.cfg"},
       "ERROR: Output file is the configuration file: @/dorvel.cfg.\n"},
      // So does any file the line names, and any configuration file.
      {{"/s", "/o", "@/other.cfg", "@/other.cfg"}, "ERROR: Output file is the configuration file: @/other.cfg.\n"},
      {{"/s", "/o", "@/other.cfg"}, "ERROR: Output file is a configuration file: @/other.cfg.\n"},
      // And the journal beside the configuration file or the other file,
      // there or not.
      {{"/s", "/o", "@/dorvel.cfg-journal"},
       "ERROR: Output file is the configuration file's journal: @/dorvel.cfg-journal.\n"},
      {{"/f", "@/other.cfg", "/o", "@/other.cfg-journal"},
       "ERROR: Output file is the configuration file's journal: @/other.cfg-journal.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a, d));
    SCOPED_TRACE(args.back());
    MemoryFileSystem files;
    files.files[d + "/dorvel.cfg"] = original;
    files.files[d + "/other.cfg"] = original;
    files.refused[d + "/nodir/out.txt"] = "No such file or directory";
    files.refused[d + "/sub"] = "Is a directory";
    const Parsed p = parse_and_probe(args, files);
    ASSERT_TRUE(p.output_failure.has_value());
    const MessageArg name[] = {*p.line.output_path};
    EXPECT_EQ(message_words(*p.output_failure, name), expand(c.failure, d));
    EXPECT_TRUE(files.outputs.empty());
    EXPECT_EQ(files.files[d + "/dorvel.cfg"], original);
    EXPECT_EQ(files.writes[d + "/dorvel.cfg"], 0u);
  }
}

// A new option is a row of the table; the usage text and the bash
// completion must offer it too.
TEST(OptionTable, TheUsageTextAndTheCompletionOfferEveryOption) {
  const std::string usage = message_text(MessageId::Usage).text;
  const std::string completion = test::read_text_file(KALVERO_SOURCE_DIR "/completion/kalvero.bash");
  const std::size_t list_at = completion.find("_kalvero_options=(");
  ASSERT_NE(list_at, std::string::npos);
  const std::string offered = " " + completion.substr(list_at + 18, completion.find(')', list_at) - list_at - 18) + " ";
  for (const OptionRow& row : option_table()) {
    std::vector<std::string> spellings{std::string("/") + row.letter};
    // An entry of its own, or, for an option that only goes with another
    // (/y with /r), the other's entry names it.
    EXPECT_TRUE(usage.find("   " + spellings[0] + " ") != std::string::npos ||
                usage.find("with " + spellings[0] + "\n") != std::string::npos)
        << spellings[0];
    if (row.second != 0) spellings.push_back(spellings[0] + row.second);
    for (const std::string& option : spellings) {
      EXPECT_NE(offered.find(" " + option + " "), std::string::npos) << option << " in" << offered;
    }
  }
}

}  // namespace
}  // namespace kalvero
