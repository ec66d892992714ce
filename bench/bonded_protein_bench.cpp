// Energy plus gradient of the bonded rows of the term table (bonds, angles,
// torsions, impropers as AMBER has them) on the 18,972-atom AMBER protein of
// amber_protein.h after the calculation's set-up, through the table's
// drivers with the non-bonded switches off. The counter "allocs" is the number of operator new calls per
// energy+gradient pair after one warm-up pair (counted by the program's
// operator new, heapcount.h): the frame routines keep their buffers, so it
// must stay 0.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "amber_protein.h"
#include "calc/calc.h"
#include "calc/terms.h"
#include "calc/setup.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "heapcount.h"

namespace {

bool bonded_row(const EnergyTerm& t)
{
    for (auto g : {&Gradients::gstr, &Gradients::gbnd, &Gradients::gstrbnd, &Gradients::gurey, &Gradients::gaa,
                   &Gradients::goop, &Gradients::gimp, &Gradients::gtor, &Gradients::gstrtor})
        if (t.grad == g)
            return true;
    return false;
}

void BM_BondedProteinEnergyAndGradient19k(benchmark::State& state)
{
    if (!amber_protein::read_copies()) {
        state.SkipWithError("cannot read tests/data/gromacs/tripeptide.pdb");
        return;
    }
    // The calculation's own set-up (AMBER residue types and charges, lists,
    // parameters), its notes not to the console and voran.err to /tmp.
    char keep_workdir[sizeof workdir];
    std::snprintf(keep_workdir, sizeof keep_workdir, "%s", workdir);
    const int keep_quiet = quietflag;
    std::snprintf(workdir, sizeof workdir, "%s", "/tmp");
    quietflag = 1;
    ffchoice.ffsel = FF_AMBER;
    std::fflush(stdout);
    const int saved = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    const long long setup_start = heap_news.load();
    const int ready = setup_calculation().ok() ? 1 : 0;
    const long long setup_news = heap_news.load() - setup_start;
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    if (ready == 0) {
        end_calculation();
        std::snprintf(workdir, sizeof workdir, "%s", keep_workdir);
        quietflag = keep_quiet;
        state.SkipWithError("the AMBER set-up of the protein failed");
        return;
    }
    int rows = 0;
    for (int k = 0; k < nenergy_terms; ++k) {
        if (!bonded_row(energy_terms[k]))
            ffterms.*energy_terms[k].use = 0;
        else if (term_in_force(energy_terms[k]))
            ++rows;
    }
    // Warm-up: the frame buffers reach their size (the set-up's first
    // energy has already sized most).
    double e = terms_energy() + terms_gradient();
    const long long before = heap_news.load();
    for (auto _ : state) {
        e = terms_energy();
        e += terms_gradient();
        benchmark::DoNotOptimize(e);
    }
    state.counters["allocs"] =
        static_cast<double>(heap_news.load() - before) / static_cast<double>(state.iterations());
    state.counters["setup_allocs"] = static_cast<double>(setup_news);   // the counter sees allocations
    state.counters["atoms"] = natom;
    state.counters["rows"] = rows;
    state.counters["bonds"] = ffbonds.nffbond;
    state.counters["angles"] = angles.nangle;
    state.counters["torsions"] = ntors;
    state.counters["missing_lines"] = missing_lines;
    state.counters["energy"] = energies.total;
    end_calculation();
    empty_structure_tables();
    std::snprintf(workdir, sizeof workdir, "%s", keep_workdir);
    quietflag = keep_quiet;
}
BENCHMARK(BM_BondedProteinEnergyAndGradient19k)->Unit(benchmark::kMillisecond);

} // namespace
