// The structure report's header section and the listing: both hand the
// printer what the store and the index hold.
#include "report/view.h"

namespace kalvero {

void print_header_report(ViewContext& view) {
  std::optional<std::uint64_t> ends;
  if (view.file_size < FILE_HEADER_SIZE) ends = view.file_size;
  view.printer.file_header(view.store.header_bytes(), ends);
}

void print_record_listing(ViewContext& view) { view.printer.listing(view.index); }

}  // namespace kalvero
