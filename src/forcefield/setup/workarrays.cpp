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

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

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

// From this size a block is mapped from the system rather than taken
// from the heap (which clears it, touching every page).
constexpr std::size_t MAPPED_BLOCK_BYTES = std::size_t{64} << 10;

} // namespace

void* zeroed_block(std::size_t bytes)
{
#if !defined(_WIN32)
    if (bytes >= MAPPED_BLOCK_BYTES) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
#endif
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void free_zeroed_block(void* p, std::size_t bytes)
{
    if (p == nullptr)
        return;
#if !defined(_WIN32)
    if (bytes >= MAPPED_BLOCK_BYTES) {
        munmap(p, bytes);
        return;
    }
#endif
    std::free(p);
}

namespace {

// Above this the six square pair tables could not be addressed anyway.
constexpr int MAXPAIRTYPE = 30000;

WorkMatrix<double>* const gradient_list[] = {
    &gradients.g,      &gradients.gstr,    &gradients.gbnd, &gradients.gstrbnd, &gradients.goop,
    &gradients.gtor,   &gradients.gvdw14,  &gradients.gvdw, &gradients.gqq,     &gradients.gaa,
    &gradients.gstrtor, &gradients.ghb,    &gradients.gimp, &gradients.gurey,   &gradients.gsolv,
};

// Storage kept across calculations, at most: some 4 MB, which holds the
// arrays of structures up to a few hundred atoms and the pair tables of the
// largest type numbers.
constexpr std::size_t KEEP_BYTES = std::size_t{4} << 20;

// Empties work arrays, keeping their storage while the budget lasts.
struct Keeper {
    std::size_t left;
    template <typename T>
    void matrix(WorkMatrix<T>& m)
    {
        left -= m.release(left);
    }
    template <typename T>
    void vector(std::vector<T>& v)
    {
        const std::size_t bytes = v.capacity() * sizeof(T);
        if (bytes <= left) {
            v.clear();
            left -= bytes;
        } else {
            std::vector<T>().swap(v);
        }
    }
};

// The types whose pairs the van der Waals tables may hold non-zero: the
// set-up and the terms write and read only those (by the types of the
// atoms). Made when the tables are, grown by set_present_pairs.
std::vector<int> vdw_types;
std::vector<char> vdw_type_seen;

void note_vdw_type(int t)
{
    if (!vdw_type_seen[static_cast<std::size_t>(t)]) {
        vdw_type_seen[static_cast<std::size_t>(t)] = 1;
        vdw_types.push_back(t);
    }
}

template <typename T>
void clear_present_pairs(WorkMatrix<T>& m)
{
    for (int a : vdw_types)
        for (int b : vdw_types)
            m[a][b] = T{};
}

// The pairs of the noted types back to zero in all six tables.
void clear_vdw_tables_keep_types()
{
    VdwPairs& v = vdwpair;
    if (!v.key.empty()) {
        clear_present_pairs(v.key);
        clear_present_pairs(v.disp);
        clear_present_pairs(v.rad);
        clear_present_pairs(v.eps);
        clear_present_pairs(v.rad14);
        clear_present_pairs(v.eps14);
    }
}

// The pair tables back to zero where the set-up writes (the pairs of the
// noted types), ready for their storage to be kept; the notes dropped.
void clear_vdw_tables()
{
    clear_vdw_tables_keep_types();
    for (int t : vdw_types)
        vdw_type_seen[static_cast<std::size_t>(t)] = 0;
    vdw_types.clear();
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
    // Every entry 0: the set-up fills the pairs of the types present, and
    // no entry may be left undefined for a reader that strays. Storage kept
    // from an earlier calculation is zero already where the set-up wrote
    // (its present pairs were cleared when it ended), and fresh storage
    // comes zero.
    clear_vdw_tables();
    vdwpair.key.make_zero_kept(ntype, ntype);
    vdwpair.disp.make_zero_kept(ntype, ntype);
    vdwpair.rad.make_zero_kept(ntype, ntype);
    vdwpair.eps.make_zero_kept(ntype, ntype);
    vdwpair.rad14.make_zero_kept(ntype, ntype);
    vdwpair.eps14.make_zero_kept(ntype, ntype);
    vdw_type_seen.assign(static_cast<std::size_t>(ntype), 0);
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type >= 0 && atoms[i].type < ntype)
            note_vdw_type(atoms[i].type);
    // The pairs of the types present, which are all that is read, are
    // cleared here too: whatever a user wrote outside its own pairs (a test
    // filling the whole table) never reaches the next structure's.
    clear_vdw_tables_keep_types();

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

void empty_arrays(std::size_t keep_bytes);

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
            note_vdw_type(t);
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

void free_calc_arrays() { empty_arrays(KEEP_BYTES); }

void free_calc_storage() { empty_arrays(0); }

namespace {

void empty_arrays(std::size_t keep_bytes)
{
    // The storage of the arrays is kept for the next calculation up to
    // KEEP_BYTES in all (a run of small structures makes them once), and
    // given back above it, so a large structure's arrays do not outlive
    // its calculation.
    clear_vdw_tables();
    Keeper k{keep_bytes};
    k.matrix(vdwpair.key);
    k.matrix(vdwpair.disp);
    k.matrix(vdwpair.rad);
    k.matrix(vdwpair.eps);
    k.matrix(vdwpair.rad14);
    k.matrix(vdwpair.eps14);
    k.vector(nbmark);
    for (WorkMatrix<double>* m : gradient_list)
        k.matrix(*m);
    k.vector(dbrad);
    k.matrix(torsions);
    ntors = 0;      // no count may outlive the list it counts
    nallene = 0;
    for (int i = 0; i < 6; ++i) {
        k.vector(torsv[i]);
        k.vector(torsphase[i]);
    }
    ntorsalloc = 0;
    k.matrix(hessrowx);
    k.matrix(hessrowy);
    k.matrix(hessrowz);
    k.matrix(ffrings.ring3);
    k.matrix(ffrings.ring4);
    k.matrix(ffrings.ring5);
    k.matrix(ffrings.ring6);
    k.vector(count13);
    k.vector(count14);
    k.matrix(partners13);
    k.matrix(partners14);
    for (int i = 0; i < 3; ++i) {
        k.vector(pmework.fftfac[i]);
        k.vector(pmework.fr[i]);
        k.matrix(pmework.theta[i]);
        k.matrix(pmework.dtheta[i]);
    }
    k.vector(gbsawork.asolv);
    k.vector(gbsawork.rsolv);
    k.vector(gbsawork.rborn);
    k.vector(gbsawork.vsolv);
    k.vector(gbsawork.gpol);
    k.vector(gbsawork.shct);
}

} // namespace
