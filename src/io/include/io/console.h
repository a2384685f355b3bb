// What the program is given by the platform: its arguments as UTF-8 and
// standard streams that carry the report's bytes unchanged.
#pragma once

#include <string>
#include <vector>

namespace kalvero {

// The command line, argv[0] first, each argument as UTF-8. POSIX hands the
// bytes over as they are; Windows reads the wide command line, so names in
// any script survive whatever the ANSI code page is.
std::vector<std::string> command_line(int argc, char** argv);

// Standard output and error in binary mode (no newline translation), and a
// console that shows UTF-8. Nothing to do on POSIX.
void prepare_standard_streams();

}  // namespace kalvero
