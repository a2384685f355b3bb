// The fields of a structure (decode/headers.h) gathered line by line for a
// printer: a group's fields (an index entry, a slot, a deleted record) make
// one line, and a field outside any group a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "decode/field.h"

namespace kalvero {

// `Line` is called as line(fields, group) for each line, `group` being the
// group's index, or nothing for a field outside any group.
template <typename Line>
class FieldLines final : public FieldSink {
 public:
  explicit FieldLines(Line line) : line_(line) {}

  void field(const Field& f) override {
    if (count_ < kMaxFields) fields_[count_++] = f;
    if (!grouped_) flush(std::nullopt);
  }
  void begin_group(GroupKind, std::uint32_t index) override {
    grouped_ = true;
    index_ = index;
    count_ = 0;
  }
  void end_group() override {
    grouped_ = false;
    flush(index_);
  }

 private:
  // More than the longest line has (a deleted record's six).
  static constexpr std::size_t kMaxFields = 8;

  void flush(std::optional<std::uint32_t> index) {
    line_(std::span<const Field>(fields_, count_), index);
    count_ = 0;
  }

  Line line_;
  Field fields_[kMaxFields];
  std::size_t count_ = 0;
  std::uint32_t index_ = 0;
  bool grouped_ = false;
};

}  // namespace kalvero
