// Built only by the layer_order test, which expects this to fail: the decode
// layer cannot see the report layer above it.
#include "report/view.h"
