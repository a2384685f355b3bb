// Checks on the documents /j writes, shared by the tests, the sweep and the
// fuzz target.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "support/json_syntax.h"

namespace kalvero::test {

// Members in the order the program wrote them.
using Json = nlohmann::ordered_json;

// What is wrong with `doc` as the program's whole output, or "" when it is
// one complete document on one line, ending with a line break, that begins
// with "schema" and ends with a "result" holding an outcome and an exit
// status (given back in `result`, when asked for). The whole document is
// read by nlohmann's parser, or, when `quick` is set, by the one-pass check
// of json_syntax.h, which stays cheap in an unoptimised build; the result is
// always read by nlohmann's.
inline std::string json_document_problem(const std::string& doc, Json* result = nullptr, bool quick = false) {
  if (doc.size() < 2 || doc.back() != '\n') return "does not end with a line break";
  if (doc.find('\n') != doc.size() - 1) return "is not one line";
  const std::string body = doc.substr(0, doc.size() - 1);
  if (!(quick ? JsonSyntax::valid(body) : Json::accept(body))) return "does not parse";
  if (body.rfind("{\"schema\":\"kalvero/1\",", 0) != 0) return "does not begin with the schema";
  // The last member: no text holds this unescaped, and what follows it is
  // the result object and the document's closing brace.
  const std::string key = "\"result\":";
  std::size_t at = body.rfind(key);
  while (at != std::string::npos && at > 0 && body[at - 1] == '\\') at = body.rfind(key, at - 1);
  if (at == std::string::npos || body[at - 1] != ',') return "does not end with the result";
  const std::string tail = body.substr(at + key.size(), body.size() - 1 - at - key.size());
  if (!Json::accept(tail)) return "does not end with the result";
  const Json r = Json::parse(tail);
  if (!r.is_object() || !r.contains("outcome") || !r["outcome"].is_string() || !r.contains("exit") ||
      !r["exit"].is_number_integer()) {
    return "has no outcome and exit status";
  }
  if (result != nullptr) *result = r;
  return "";
}

}  // namespace kalvero::test
