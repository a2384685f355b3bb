/*
 * Copies the arguments unchanged and leaves the standard streams alone.
 */
#include "io/console.h"

namespace kalvero {

std::vector<std::string> command_line(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void prepare_standard_streams() {}

}  // namespace kalvero
