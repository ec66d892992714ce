// Start values of the scan settings.
#include "search/searchset.h"

RotEScan rotescan = {10, 400};
DDRunFlags ddrunflags = {0, 0};
