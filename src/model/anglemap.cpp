/*
 * Holds the one angle map, empties it and counts the values in a scan.
 */
#include "model/anglemap.h"

AngleMap anglemap{};

void clear_anglemap() { anglemap = AngleMap{}; }

int scan_count(int start, int end, int step)
{
    if (step == 0)
        return -1;
    const long span = static_cast<long>(end) - start;
    if ((step > 0 && span < 0) || (step < 0 && span > 0))
        return -1;
    // The division drops a partial last step: 0 to 25 by 10 gives 3.
    return static_cast<int>(span / step + 1);
}
