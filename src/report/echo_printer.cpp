/*
 * Each override here calls the report's printer first and may then repeat the message as text on
 * standard error. That copy depends on echo_failures_, set by the constructor, except in
 * open_failure.
 */
#include "report/echo_printer.h"

namespace kalvero {

void EchoPrinter::command_error(const char* words, std::string_view argument) {
  report_.command_error(words, argument);
  if (echo_failures_) errors_.command_error(words, argument);
}

void EchoPrinter::failed_to_open(std::string_view path) {
  report_.failed_to_open(path);
  if (echo_failures_) errors_.failed_to_open(path);
}

void EchoPrinter::in_use(std::string_view path) {
  report_.in_use(path);
  if (echo_failures_) errors_.in_use(path);
}

// Not gated by echo_failures_: the reason reaches standard error on every call.
void EchoPrinter::open_failure(std::string_view path, const OpenFailure& why) {
  report_.open_failure(path, why);
  errors_.reason_line(path, why);
}

void EchoPrinter::record_not_found(const RecordNames& names) {
  report_.record_not_found(names);
  if (echo_failures_) errors_.record_not_found(names);
}

void EchoPrinter::invalid_record() {
  report_.invalid_record();
  if (echo_failures_) errors_.invalid_record();
}

// Deleted is the one outcome that stays in the report alone.
void EchoPrinter::deletion(DeleteOutcome outcome, const RecordNames& names, std::string_view path) {
  report_.deletion(outcome, names, path);
  if (echo_failures_ && outcome != DeleteOutcome::Deleted) errors_.deletion(outcome, names, path);
}

}  // namespace kalvero
