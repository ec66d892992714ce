// The measurement query list of the view and its reset.
#include "graphics/queries.h"

ViewQueries viewqueries{0, {}, {}, {}, {}, {}, 0};

void clear_queries()
{
    viewqueries = ViewQueries{};
    viewqueries.count = -1;
    viewqueries.show = 0;
}
