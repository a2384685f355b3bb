// The structure report's header section and the listing: both hand the
// printer what the store and the index hold.
#include "report/view.h"

namespace kalvero {

void print_header_report(ViewContext& view) { view.printer.file_header(view.store.header_cache); }

void print_record_listing(ViewContext& view) { view.printer.listing(view.index); }

}  // namespace kalvero
