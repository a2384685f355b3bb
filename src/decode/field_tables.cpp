/*
 * Joins the decoders' field tables into one list, built on the first call and never changed
 * afterwards, so the returned span stays valid for later callers.
 */
#include "decode/field_tables.h"

#include <vector>

namespace kalvero {

std::span<const FieldTable> field_tables() {
  static const std::vector<FieldTable> all = [] {
    std::vector<FieldTable> tables;
    for (std::span<const FieldTable> part :
         {font_list_tables(), device_mode_tables(), device_names_tables(), icon_bar_tables(), control_list_tables(),
          scalar_tables(), pane_info_tables(), view_settings_tables()}) {
      tables.insert(tables.end(), part.begin(), part.end());
    }
    return tables;
  }();
  return all;
}

}  // namespace kalvero
