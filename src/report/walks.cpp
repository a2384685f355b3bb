// The structure report's header section and the listing: both hand the
// printer what the store and the index hold.
#include "report/view.h"

namespace kalvero {

namespace {

// Where the file ends, when it ends inside its header.
std::optional<std::uint64_t> header_file_ends(const ViewContext& view) {
  if (view.file_size < FILE_HEADER_SIZE) return view.file_size;
  return std::nullopt;
}

}  // namespace

void print_header_report(ViewContext& view) {
  view.printer.file_header(view.store.header_bytes(), header_file_ends(view));
}

void print_record_listing(ViewContext& view, bool alone) {
  view.printer.listing(view.index, alone ? header_file_ends(view) : std::nullopt);
}

}  // namespace kalvero
