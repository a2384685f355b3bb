// The state of one run, owned by the driver: what the command line chose,
// where the output goes, and what the view flow learns about the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/output.h"

namespace kalvero {

// OptionFlags bits.
inline constexpr std::uint16_t OPT_SHOW = 0x0001;
inline constexpr std::uint16_t OPT_DELETE = 0x0002;
inline constexpr std::uint16_t OPT_HELP = 0x0004;
inline constexpr std::uint16_t OPT_FULL_DUMP = 0x0040;
inline constexpr std::uint16_t OPT_LIST = 0x0080;
inline constexpr std::uint16_t OPT_GROUP_GIVEN = 0x0100;
inline constexpr std::uint16_t OPT_TYPE_GIVEN = 0x0200;
inline constexpr std::uint16_t OPT_CHECK = 0x0400;
inline constexpr std::uint16_t OPT_COMPARE = 0x0800;

// Result codes of parse_command_line; the message_table entry of a code is
// its absolute value.
inline constexpr int ERR_INVALID_ARGUMENT = -2;
inline constexpr int ERR_MISSING_ARGUMENT = -3;
inline constexpr int ERR_INCOMPATIBLE_ARGUMENTS = -4;
inline constexpr int ERR_FILE_NOT_FOUND = -5;
inline constexpr int ERR_UNABLE_TO_OPEN = -9;      // the file exists but does not open
inline constexpr int ERR_NOT_CONFIGURATION = -10;  // it opens but holds no configuration file

enum class RunMode { Help, View, Delete, Check, Compare, Error };

// Exit statuses.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;         // the operation failed after a valid command line
inline constexpr int EXIT_COMMAND_LINE = 2;   // an "ERROR: " line
inline constexpr int EXIT_OUTPUT = 3;         // output could not be written

struct RunState {
  std::string config_path;
  std::string other_path;  // the file /f compares with
  std::string error_text;
  std::uint16_t option_flags = 0;
  std::int16_t selected_group = -1;
  std::int16_t selected_type = -1;
  // Set when /g gave a table number or /t a slot number: the field above
  // then holds that number, not the position of a name.
  bool group_by_number = false;
  bool type_by_number = false;
  std::uint16_t record_shown = 0;
  std::uint64_t file_size = 0;

  // The /o file, once the parser has created it; otherwise output goes to
  // standard output.
  std::unique_ptr<OutputSink> output_file;
  // Set when an /o file cannot be used at all: the run stops with this line
  // on standard error and exit status 3.
  std::string output_failure;
  // When a /g or /t value names nothing: the names it comes closest to, for
  // standard error after the error line.
  std::vector<const char*> suggested_names;
  // Standard error, for what a run finds left by an interrupted deletion.
  OutputSink* error_sink = nullptr;
};

}  // namespace kalvero
