// The applier: above the plan's rules (plan.cpp) and the journal
// (journal.cpp), which judges a journal by those rules.
#include "store/journal.h"
#include "store/plan.h"

namespace kalvero {

Applied apply_plan(Store& store, File& file, const WritePlan& plan, std::string* not_created,
                   std::string* not_updated) {
  if (check_plan(plan, file, not_updated) != PlanCheck::Keeps) return Applied::Refused;
  Journal journal;
  journal.operation = operation_name(plan.changes.front().operation);
  journal.size_before = plan.size_before;
  journal.size_after = plan.size_after;
  for (const PlanChange& c : plan.changes) journal.regions.push_back({c.offset, c.old_bytes, c.new_bytes});
  switch (write_journaled(store.files(), store.config_path(), file, journal, not_created, not_updated)) {
    case JournaledWrite::Written: return Applied::Written;
    case JournaledWrite::NotWritten: return Applied::NotWritten;
    case JournaledWrite::HalfChanged: return Applied::HalfChanged;
  }
  return Applied::NotWritten;
}

}  // namespace kalvero
