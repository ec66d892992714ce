// The drivers over the term table.
#include "calc/drivers.h"

#include "base/log.h"
#include "calc/terms.h"

// The calls pass straight to the term walkers; the listing raises the global printlevel around its
// walk.
double compute_energy() { return terms_energy(); }

double compute_energy_listing()
{
    const int saved = printlevel;
    printlevel = 1;
    const double total = terms_energy();
    printlevel = saved;
    return total;
}

void compute_gradient() { terms_gradient(); }
