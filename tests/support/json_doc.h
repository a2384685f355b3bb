// Checks on the documents /j writes, shared by the tests, the sweep and the
// fuzz target.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace kalvero::test {

// Members in the order the program wrote them.
using Json = nlohmann::ordered_json;

// What is wrong with `doc` as the program's whole output, or "" when it is
// one complete document on one line, ending with a line break, that begins
// with "schema" and ends with "result".
inline std::string json_document_problem(const std::string& doc) {
  if (doc.empty() || doc.back() != '\n') return "does not end with a line break";
  if (doc.find('\n') != doc.size() - 1) return "is not one line";
  Json j;
  try {
    j = Json::parse(doc);
  } catch (const nlohmann::json::exception& e) {
    return std::string("does not parse: ") + e.what();
  }
  if (!j.is_object() || j.empty()) return "is no object";
  if (j.begin().key() != "schema" || j["schema"] != "kalvero/1") return "does not begin with the schema";
  if ((--j.end()).key() != "result") return "does not end with the result";
  const Json& r = j["result"];
  if (!r.contains("outcome") || !r["outcome"].is_string() || !r.contains("exit") || !r["exit"].is_number_integer()) {
    return "has no outcome and exit status";
  }
  return "";
}

}  // namespace kalvero::test
