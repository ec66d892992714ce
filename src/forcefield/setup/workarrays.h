// Per-calculation work arrays: made once per calculation, sized by the
// structure (atoms, largest active type, torsion count), emptied at its end
// (small storage kept for the next calculation, cleared as it is made).
// Every index range starts at 0; "over atoms" means 0..natom+1.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VX_WORK_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VX_WORK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VX_WORK_POISON(p, n) ((void)(p), (void)(n))
#define VX_WORK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// bytes of zero storage (nullptr when there is none), and back. A large
// block comes straight from the system: its pages stay unmapped until
// written, so a table of which a set-up uses a few rows costs those rows
// only, where a cleared heap block would cost every page.
void* zeroed_block(std::size_t bytes);
void free_zeroed_block(void* p, std::size_t bytes);

// A matrix of rows 0..rows()-1 and columns 0..cols()-1 in one block.
template <typename T>
class WorkMatrix {
public:
    class Row {
    public:
        Row(T* p, int n) : p_(p), n_(n) {}
        T& operator[](int c) const
        {
            assert(c >= 0 && c < n_);
            return p_[c];
        }
        T* data() const { return p_; }

    private:
        T* p_;
        int n_;
    };

    // rows x cols entries, every one T{}. The storage of an earlier shape
    // is reused when it is large enough (only the entries of this shape are
    // cleared).
    void make(int rows, int cols)
    {
        if (!shape(rows, cols))
            std::fill_n(data_.get(), size(), T{});
    }
    // rows x cols entries, T{} in fresh storage; kept storage is left as
    // it is, for a user that clears what it wrote.
    void make_zero_kept(int rows, int cols) { shape(rows, cols); }
    // rows x cols entries left unset, for a table whose user sets every
    // entry it reads (the van der Waals pair tables: the pairs of the types
    // present).
    void make_unset(int rows, int cols) { shape(rows, cols); }
    // Empty; the storage is kept for the next make() when it holds at most
    // keep_bytes, else given back. Returns the bytes kept.
    std::size_t release(std::size_t keep_bytes = 0)
    {
        shape(0, 0);
        if (capacity_ * sizeof(T) > keep_bytes)
            drop();
        return capacity_ * sizeof(T);
    }
    WorkMatrix() = default;
    WorkMatrix(const WorkMatrix&) = delete;
    WorkMatrix& operator=(const WorkMatrix&) = delete;
    WorkMatrix(WorkMatrix&& o) noexcept { take(o); }
    WorkMatrix& operator=(WorkMatrix&& o) noexcept
    {
        if (this != &o) {
            drop();
            take(o);
        }
        return *this;
    }
    ~WorkMatrix() { drop(); }
    Row operator[](int r)
    {
        assert(r >= 0 && r < rows_);
        return Row(data_.get() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_), cols_);
    }
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool empty() const { return rows_ == 0; }
    std::size_t capacity() const { return capacity_; }

private:
    std::size_t size() const { return static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_); }
    // True when the storage is fresh (every entry T{}, from zeroed_block: pages
    // the system hands out zero are not touched until written).
    bool shape(int rows, int cols)
    {
        assert(rows >= 0 && cols >= 0);
        const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        bool fresh = false;
        if (n > capacity_) {
            drop();   // the old block goes before the new one is made
            static_assert(std::is_trivial_v<T>, "work arrays hold numbers");
            void* p = zeroed_block(n * sizeof(T));
            if (p == nullptr)
                throw std::bad_alloc();
            data_.reset(static_cast<T*>(p));
            capacity_ = n;
            data_.get_deleter().bytes = n * sizeof(T);
            fresh = true;
        }
        // Entries past this shape's are stale: address checking reports any
        // read of them.
        VX_WORK_UNPOISON(data_.get(), capacity_ * sizeof(T));
        if (data_)
            VX_WORK_POISON(data_.get() + n, (capacity_ - n) * sizeof(T));
        rows_ = rows;
        cols_ = cols;
        return fresh;
    }
    void take(WorkMatrix& o) noexcept
    {
        data_ = std::move(o.data_);
        capacity_ = o.capacity_;
        rows_ = o.rows_;
        cols_ = o.cols_;
        o.capacity_ = 0;
        o.rows_ = o.cols_ = 0;
    }
    void drop()
    {
        if (data_)
            VX_WORK_UNPOISON(data_.get(), capacity_ * sizeof(T));
        data_.reset();
        capacity_ = 0;
        rows_ = cols_ = 0;
    }
    struct Free {
        std::size_t bytes = 0;
        void operator()(T* p) const { free_zeroed_block(p, bytes); }
    };
    std::unique_ptr<T[], Free> data_;
    std::size_t capacity_ = 0;
    int rows_ = 0;
    int cols_ = 0;
};

// Per-term gradients, rows over atoms, columns 0..3 (x, y, z in 0..2).
struct Gradients {
    WorkMatrix<double> g;        // total, summed by the gradient driver
    WorkMatrix<double> gstr;     // bond stretching
    WorkMatrix<double> gbnd;     // angle bending
    WorkMatrix<double> gstrbnd;  // stretch-bend
    WorkMatrix<double> goop;     // out-of-plane bending
    WorkMatrix<double> gtor;     // torsions
    WorkMatrix<double> gvdw14;   // 1-4 van der Waals
    WorkMatrix<double> gvdw;     // van der Waals
    WorkMatrix<double> gqq;      // electrostatics
    WorkMatrix<double> gaa;      // angle-angle
    WorkMatrix<double> gstrtor;  // stretch-torsion
    WorkMatrix<double> ghb;      // hydrogen bonds
    WorkMatrix<double> gimp;     // improper dihedrals and torsions
    WorkMatrix<double> gurey;    // Urey-Bradley
    WorkMatrix<double> gsolv;    // solvation (not cleared by the allocation)
};
extern Gradients gradients;

extern std::vector<int> nbmark;     // exclusion marks of the non-bonded pair loops, over atoms
extern std::vector<double> dbrad;   // Born-radius scratch of the solvation gradient, over atoms

// Van der Waals pair parameters by active type, all six square over
// types 0..maxtype+1; filled by the van der Waals parameter step. Every
// entry starts 0 (kept storage: the set-up writes only the pairs of the
// types atoms carry, and those are cleared at the end of a calculation and
// again, for the new types, when the tables are made).
struct VdwPairs {
    int maxtype;                 // largest active type of any atom
    WorkMatrix<int> key;         // 0 unassigned, else smaller*1000 + larger type
    WorkMatrix<int> disp;        // 1 keeps the dispersion term of the pair
    WorkMatrix<float> rad;       // pair distance
    WorkMatrix<float> eps;       // well depth
    WorkMatrix<float> rad14;     // pair distance of 1-4 pairs
    WorkMatrix<float> eps14;     // well depth of 1-4 pairs
};
extern VdwPairs vdwpair;

// The torsion list (atoms in columns 0..3) and the torsion parameters,
// rows 0..T with T the count of the torsion sizing; empty when T is 0.
extern WorkMatrix<int> torsions;
extern std::array<std::vector<float>, 6> torsv;      // V1..V6 per torsion
extern std::array<std::vector<int>, 6> torsphase;    // phase sign of each term
extern int ntorsalloc;                               // T the torsion arrays were made for

// Hessian row buffers of the current row atom: rows over atoms, columns 0..3.
extern WorkMatrix<float> hessrowx, hessrowy, hessrowz;

// The 3- to 6-membered rings of the force-field terms: rows 0..2*natom+20,
// columns 0..size, each ring's atoms sorted; counts kept by the ring code.
struct FFRings {
    WorkMatrix<int> ring3, ring4, ring5, ring6;
    int nring3, nring4, nring5, nring6;
};
extern FFRings ffrings;

// 1-3 and 1-4 partners: counts over atoms, tables [slot][atom].
extern std::vector<int> count13, count14;
extern WorkMatrix<int> partners13;   // slots 0..20
extern WorkMatrix<int> partners14;   // slots 0..144

// Particle-mesh Ewald work arrays, made only for a box that holds molecules.
struct PmeArrays {
    std::array<std::vector<int>, 3> fftfac;      // factor tables, 0..12
    std::array<std::vector<double>, 3> fr;       // scaled fractional coordinates, over atoms
    std::array<WorkMatrix<double>, 3> theta;     // B-spline values, over atoms x 0..12
    std::array<WorkMatrix<double>, 3> dtheta;    // B-spline derivatives, over atoms x 0..12
};
extern PmeArrays pmework;

// GB/SA work arrays, made only when use_gbsa is on; over atoms.
struct GbsaArrays {
    std::vector<double> asolv, rsolv, rborn;   // always
    std::vector<double> vsolv, gpol;           // GB_STILL
    std::vector<double> shct;                  // GB_HCT
};
extern GbsaArrays gbsawork;

constexpr int MAXPARTNER13 = 20;    // highest 1-3 partner slot
constexpr int MAXPARTNER14 = 144;   // highest 1-4 partner slot
constexpr int PME_ORDER_COLS = 13;  // columns 0..12 of the B-spline tables

// Makes the arrays for natom atoms, the largest active type, ntors torsions
// (no torsion arrays when 0), the periodic box when it holds molecules and
// the GB/SA method when use_gbsa is on; clears what the energy code expects
// clear. ntors is the upper bound of the torsion list (count_torsions). An
// allocation failure is fatal.
void alloc_calc_arrays_sized(int ntors);

// The same, sized by count_torsions() of the current structure.
void alloc_calc_arrays();

// Empties every work array. Their storage is kept for the next calculation
// up to about 2 MB in all and given back above that (a large structure's
// arrays do not outlive its calculation).
void free_calc_arrays();

// Empties every work array and gives all their storage back.
void free_calc_storage();

// Largest active type over atoms 1..natom (0 for an empty table).
int max_active_type();

// Sets the entries of the van der Waals pair tables for every pair of
// types that atoms 1..natom carry (types outside the tables are passed
// over): key and disp as given, the four distances and depths 0. The
// tables are made with these entries 0 and the rest unset; every reader
// indexes them by the types of the atoms.
void set_present_pairs(int key, int disp);
