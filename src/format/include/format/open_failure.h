// Why a configuration file cannot be used: no such file exists, the system
// will not open it, or it opens but holds no configuration file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kalvero {

struct OpenFailure {
  enum class Kind : std::uint8_t { None, Missing, System, NotConfiguration };
  Kind kind = Kind::None;
  // Missing and System: the system's reason, in its words ("Permission denied").
  std::string reason;
  // NotConfiguration: the first two bytes and the next two as read, 0 where
  // the file ends.
  std::uint16_t signature = 0;
  std::uint16_t version = 0;
  // NotConfiguration: the file's size when it is shorter than a signature
  // and a version (0 to 3 bytes), which then hold no such thing.
  std::optional<std::uint64_t> short_size = std::nullopt;
};

}  // namespace kalvero
