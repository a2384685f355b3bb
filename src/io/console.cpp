#include "io/console.h"

#include <cstdio>

namespace kalvero {

std::vector<std::string> command_line(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void prepare_standard_streams() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

}  // namespace kalvero
