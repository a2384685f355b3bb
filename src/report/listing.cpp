/*
 * Prints the record index as a text table, one line for each entry in the order of the index, and
 * ends it with a form feed.
 */
#include "format/catalog.h"
#include "report/view.h"

namespace kalvero {

namespace {

constexpr const char* kListingTitle = "Sorted by occurrence:\n\n";
constexpr const char* kListingColumns =
    "Group                    Type                              offset  length\n"
    "-----------------------  --------------------------------  ------  ------\n";
constexpr const char* kListingLine = "%-23s  %-32s  %-6lu  %-4u+%u\n";

}  // namespace

void print_record_listing(ViewContext& view) {
  Output& out = view.out;
  out.write(kListingTitle);
  out.write(kListingColumns);
  for (const IndexEntry& e : view.index) {
    const DisplayNames names = record_display_names(e.table, e.slot);
    // The casts match the format's %lu and %u, as variable arguments are not converted to fit.
    out.printf(kListingLine, names.group, names.type, static_cast<unsigned long>(e.offset),
               static_cast<unsigned>(e.length), static_cast<unsigned>(RECORD_HEADER_SIZE));
  }
  out.write("\f");
}

}  // namespace kalvero
