// kalvero_apply_plan KIND FILE: writes the plan of that kind (support/plans.h)
// to the file through the applier, as a writing run would; exit status 0
// when it was written, 1 when not, 2 for a line it does not understand.
#include <cstdio>
#include <optional>

#include "support/plans.h"

int main(int argc, char** argv) {
  using namespace kalvero;
  const std::optional<test::PlanKind> kind = argc == 3 ? test::plan_kind_named(argv[1]) : std::nullopt;
  if (!kind) {
    std::fprintf(stderr, "usage: kalvero_apply_plan KIND FILE\n");
    return 2;
  }
  HostFileSystem host;
  const std::optional<Applied> applied = test::apply_plan_of_kind(host, argv[2], *kind);
  return applied == Applied::Written ? 0 : 1;
}
