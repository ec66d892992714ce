// Definitions of the persisted settings with their start-up values.
#include "shell/settings.h"

RGB255 bgcolor{0, 0, 0};
