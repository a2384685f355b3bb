// The operations that change a configuration file, as a write plan names
// them and its journal records them.
#pragma once

#include <cstdint>
#include <string_view>

namespace kalvero {

enum class Operation : std::uint8_t {
  None,      // no operation named: no plan may be of it
  Delete,    // a deletion (/d)
  Undelete,  // a restore (/u)
  Repair,    // a repair (/r)
  Other,     // one a journal records that no mode of this version makes
};

// The name a journal records: "delete", "undelete", "repair"; "" for None,
// and for Other the name of no operation of this version.
constexpr std::string_view operation_name(Operation op) {
  switch (op) {
    case Operation::Delete: return "delete";
    case Operation::Undelete: return "undelete";
    case Operation::Repair: return "repair";
    case Operation::Other: return "change";
    case Operation::None: break;
  }
  return "";
}

// The operation a journal's name records: Other for a name no mode of this
// version writes, None for none.
constexpr Operation operation_named(std::string_view name) {
  for (const Operation op : {Operation::Delete, Operation::Undelete, Operation::Repair}) {
    if (name == operation_name(op)) return op;
  }
  return name.empty() ? Operation::None : Operation::Other;
}

}  // namespace kalvero
