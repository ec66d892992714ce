// Making and freeing the per-calculation work arrays. Sizes follow the
// structure, so nothing is allocated while the energy is evaluated.
#include "forcefield/setup/workarrays.h"

#include "forcefield/setup/lists.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "base/fatal.h"

Gradients gradients;
std::vector<int> nbmark;
std::vector<double> dbrad;
VdwPairs vdwpair{};
WorkMatrix<int> torsions;
std::array<std::vector<float>, 6> torsv;
std::array<std::vector<int>, 6> torsphase;
int ntorsalloc = 0;
WorkMatrix<float> hessrowx, hessrowy, hessrowz;
FFRings ffrings{};
std::vector<int> count13, count14;
WorkMatrix<int> partners13;
WorkMatrix<int> partners14;
PmeArrays pmework;
GbsaArrays gbsawork;

namespace {

// Above this the six square pair tables could not be addressed anyway.
constexpr int MAXPAIRTYPE = 30000;

WorkMatrix<double>* const gradient_list[] = {
    &gradients.g,      &gradients.gstr,    &gradients.gbnd, &gradients.gstrbnd, &gradients.goop,
    &gradients.gtor,   &gradients.gvdw14,  &gradients.gvdw, &gradients.gqq,     &gradients.gaa,
    &gradients.gstrtor, &gradients.ghb,    &gradients.gimp, &gradients.gurey,   &gradients.gsolv,
};

template <typename T>
void release_vector(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

void allocate(int ntors)
{
    const int atomrows = natom + 2;   // atoms 0..natom+1

    nbmark.assign(atomrows, 0);
    for (WorkMatrix<double>* m : gradient_list)
        m->make(atomrows, 4);
    dbrad.assign(atomrows, 0.0);

    vdwpair.maxtype = max_active_type();
    if (vdwpair.maxtype > MAXPAIRTYPE)
        throw std::length_error("type number too large for the pair tables");
    const int ntype = vdwpair.maxtype + 2;   // types 0..maxtype+1
    // Made whole, every entry 0: the set-up fills the pairs of the types
    // present, and no entry may be left undefined for a reader that strays.
    vdwpair.key.make(ntype, ntype);
    vdwpair.disp.make(ntype, ntype);
    vdwpair.rad.make(ntype, ntype);
    vdwpair.eps.make(ntype, ntype);
    vdwpair.rad14.make(ntype, ntype);
    vdwpair.eps14.make(ntype, ntype);

    ntorsalloc = ntors > 0 ? ntors : 0;
    if (ntorsalloc > 0) {
        torsions.make(ntorsalloc + 1, 5);
        for (int k = 0; k < 6; ++k) {
            torsv[k].assign(ntorsalloc + 1, 0.0f);
            torsphase[k].assign(ntorsalloc + 1, 0);
        }
    }

    hessrowx.make(atomrows, 4);
    hessrowy.make(atomrows, 4);
    hessrowz.make(atomrows, 4);

    const int ringrows = 2 * natom + 21;
    ffrings.ring3.make(ringrows, 4);
    ffrings.ring4.make(ringrows, 5);
    ffrings.ring5.make(ringrows, 6);
    ffrings.ring6.make(ringrows, 7);
    count13.assign(atomrows, 0);
    count14.assign(atomrows, 0);
    partners13.make(MAXPARTNER13 + 1, atomrows);
    partners14.make(MAXPARTNER14 + 1, atomrows);

    if (pbcbox.nmol > 0) {
        for (int k = 0; k < 3; ++k) {
            pmework.fftfac[k].assign(PME_ORDER_COLS, 0);
            pmework.fr[k].assign(atomrows, 0.0);
            pmework.theta[k].make(atomrows, PME_ORDER_COLS);
            pmework.dtheta[k].make(atomrows, PME_ORDER_COLS);
        }
    }
    if (ffterms.use_gbsa) {
        gbsawork.asolv.assign(atomrows, 0.0);
        gbsawork.rsolv.assign(atomrows, 0.0);
        gbsawork.rborn.assign(atomrows, 0.0);
        if (gbsa.method == GB_STILL) {
            gbsawork.vsolv.assign(atomrows, 0.0);
            gbsawork.gpol.assign(atomrows, 0.0);
        } else if (gbsa.method == GB_HCT) {
            gbsawork.shct.assign(atomrows, 0.0);
        }
    }
}

// Out of memory: the same end as every allocator of the program, the
// structure saved to voran.bak first.
[[noreturn]] void allocation_failed()
{
    fatal_exit("Error allocation darray. Please contact Tarnwick Software. The program will now exit!", "Utility",
               "error allocating double array\n");
}

} // namespace

int max_active_type()
{
    int m = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type > m)
            m = atoms[i].type;
    return m;
}

void set_present_pairs(int key, int disp)
{
    VdwPairs& v = vdwpair;
    const int ntype = v.key.rows();
    std::vector<char> seen(static_cast<std::size_t>(std::max(ntype, 0)), 0);
    std::vector<int> present;
    for (int i = 1; i <= natom; ++i) {
        const int t = atoms[i].type;
        if (t >= 0 && t < ntype && !seen[static_cast<std::size_t>(t)]) {
            seen[static_cast<std::size_t>(t)] = 1;
            present.push_back(t);
        }
    }
    for (int a : present)
        for (int b : present) {
            v.key[a][b] = key;
            v.disp[a][b] = disp;
            v.rad[a][b] = v.eps[a][b] = v.rad14[a][b] = v.eps14[a][b] = 0.0f;
        }
}

void alloc_calc_arrays_sized(int ntors)
{
    assert(natom >= 0 && natom < MAXATOM);
    try {
        allocate(ntors);
    } catch (const std::bad_alloc&) {
        allocation_failed();
    } catch (const std::length_error&) {
        allocation_failed();   // a size beyond what can be addressed
    }
}

void alloc_calc_arrays() { alloc_calc_arrays_sized(count_torsions()); }

void free_calc_arrays()
{
    release_vector(nbmark);
    for (WorkMatrix<double>* m : gradient_list)
        m->release();
    release_vector(dbrad);
    vdwpair.key.release();
    vdwpair.disp.release();
    vdwpair.rad.release();
    vdwpair.eps.release();
    vdwpair.rad14.release();
    vdwpair.eps14.release();
    torsions.release();
    ntors = 0;      // no count may outlive the list it counts
    nallene = 0;
    for (int k = 0; k < 6; ++k) {
        release_vector(torsv[k]);
        release_vector(torsphase[k]);
    }
    ntorsalloc = 0;
    hessrowx.release();
    hessrowy.release();
    hessrowz.release();
    ffrings.ring3.release();
    ffrings.ring4.release();
    ffrings.ring5.release();
    ffrings.ring6.release();
    release_vector(count13);
    release_vector(count14);
    partners13.release();
    partners14.release();
    for (int k = 0; k < 3; ++k) {
        release_vector(pmework.fftfac[k]);
        release_vector(pmework.fr[k]);
        pmework.theta[k].release();
        pmework.dtheta[k].release();
    }
    release_vector(gbsawork.asolv);
    release_vector(gbsawork.rsolv);
    release_vector(gbsawork.rborn);
    release_vector(gbsawork.vsolv);
    release_vector(gbsawork.gpol);
    release_vector(gbsawork.shct);
}
