// The two long options that every command-line tool of the system answers,
// --help and --version, and /j, which chooses the output form: all three are
// read before the parser sees the line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "format/catalog.h"

namespace kalvero {

inline constexpr const char* VERSION_LINE = "KALVERO " KALVERO_VERSION "\n";

// The command line once the long options are read: an argument that is
// exactly "--help" stands in the place of "/?", so it is /? in every respect;
// `version` is set when an argument is exactly "--version". Every other
// argument, "--" ones included, is left for the parser. An argument that is
// exactly /j (/J, -j, -J) sets `json` and is taken off the line, so the
// parser never sees it; "/jx" and the like stay for the parser to refuse.
// The options of a run over many files are read here too and taken off the
// line: --files-from=F, --jobs=N (N a number from 1 on) and --null; a
// wrong spelling of them stays for the parser to refuse. None of these is
// read after "--", which ends the options and is left for the parser.
struct LongOptions {
  std::vector<const char*> argv;  // argv[0] included
  bool version = false;
  bool json = false;
  std::optional<std::string> files_from;
  std::optional<unsigned> jobs;
  bool null_separated = false;
  int argc() const { return static_cast<int>(argv.size()); }
};

LongOptions read_long_options(int argc, const char* const* argv);

}  // namespace kalvero
