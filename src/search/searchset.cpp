// Start values of the scan settings, and their reset.
#include "search/searchset.h"

namespace {
constexpr RotEScan kRotEScanStart = {10, 400};
constexpr DDRunFlags kDDRunStart = {0, 0};
} // namespace

RotEScan rotescan = kRotEScanStart;
DDRunFlags ddrunflags = kDDRunStart;

void reset_rotescan() { rotescan = kRotEScanStart; }

void reset_ddrunflags() { ddrunflags = kDDRunStart; }
