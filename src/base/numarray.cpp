// Index-ranged numeric vectors and matrices on the heap, and the fatal path
// of a failed allocation: message, log line, voran.bak, then exit.
#include "base/numarray.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/fatal.h"

namespace {

// No block may exceed what a 32-bit process can address at all; a larger
// request (or an empty or reversed range) takes the failure path at once.
constexpr long long MAX_BLOCK_BYTES = 0x7fffffffLL;

[[noreturn]] void allocation_failed(const char* message, const char* logline)
{
    fatal_exit(message, "Utility", logline);
}

// The raw block of count elements, or nullptr when it cannot be had.
template <typename T>
T* raw_block(long long count)
{
    if (count < 1 || count > MAX_BLOCK_BYTES / static_cast<long long>(sizeof(T)))
        return nullptr;
    return static_cast<T*>(std::malloc(static_cast<size_t>(count) * sizeof(T)));
}

// A handle positioned so that handle[lo] is the block's first element. The
// shift is done on the address as an integer, the handle itself never being
// dereferenced outside lo..hi.
template <typename T>
T* shifted(T* block, int lo)
{
    return reinterpret_cast<T*>(reinterpret_cast<std::intptr_t>(block) -
                                static_cast<std::intptr_t>(lo) * static_cast<std::intptr_t>(sizeof(T)));
}

template <typename T>
T* unshifted(T* handle, int lo)
{
    return reinterpret_cast<T*>(reinterpret_cast<std::intptr_t>(handle) +
                                static_cast<std::intptr_t>(lo) * static_cast<std::intptr_t>(sizeof(T)));
}

long long span(int lo, int hi) { return static_cast<long long>(hi) - lo + 1; }

template <typename T>
T* alloc_vec(int lo, int hi, const char* message, const char* logline)
{
    T* block = raw_block<T>(span(lo, hi));
    if (block == nullptr)
        allocation_failed(message, logline);
    return shifted(block, lo);
}

template <typename T>
void free_vec(T* v, int lo)
{
    if (v != nullptr)
        std::free(unshifted(v, lo));
}

template <typename T>
T** alloc_mat(int rlo, int rhi, int clo, int chi, const char* message, const char* logline)
{
    T** table = raw_block<T*>(span(rlo, rhi));
    if (table == nullptr)
        allocation_failed(message, logline);
    table = shifted(table, rlo);
    for (int i = rlo; i <= rhi; ++i) {
        T* row = raw_block<T>(span(clo, chi));
        if (row == nullptr)
            allocation_failed(message, logline);
        table[i] = shifted(row, clo);
    }
    return table;
}

template <typename T>
void free_mat(T** m, int rlo, int rhi, int clo)
{
    if (m == nullptr)
        return;
    for (int i = rhi; i >= rlo; --i)
        free_vec(m[i], clo);
    free_vec(m, rlo);
}

constexpr const char* FMEMORY =
    "Error allocation fmemory. Please contact Tarnwick Software. The program will now exit!";
constexpr const char* IMEMORY =
    "Error allocation imemory. Please contact Tarnwick Software. The program will now exit!";
constexpr const char* FARRAY =
    "Error allocation farray. Please contact Tarnwick Software. The program will now exit!";
constexpr const char* DARRAY =
    "Error allocation darray. Please contact Tarnwick Software. The program will now exit!";
constexpr const char* IARRAY =
    "Error allocation iarray. Please contact Tarnwick Software. The program will now exit!";

} // namespace

float* alloc_fvec(int lo, int hi) { return alloc_vec<float>(lo, hi, FMEMORY, "error allocating float vector\n"); }
int* alloc_ivec(int lo, int hi) { return alloc_vec<int>(lo, hi, IMEMORY, "error allocating  int vector\n"); }
int* alloc_ivec2(int lo, int hi) { return alloc_vec<int>(lo, hi, IMEMORY, "error allocating  int vector\n"); }

double* alloc_dvec(int lo, int hi)
{
    char message[64];
    std::snprintf(message, sizeof message, "Error allocation dmemory. Size %d\n", hi);
    return alloc_vec<double>(lo, hi, message, "error allocating double vector\n");
}

float** alloc_fmat(int rlo, int rhi, int clo, int chi)
{
    return alloc_mat<float>(rlo, rhi, clo, chi, FARRAY, "error allocating float array\n");
}
double** alloc_dmat(int rlo, int rhi, int clo, int chi)
{
    return alloc_mat<double>(rlo, rhi, clo, chi, DARRAY, "error allocating double array\n");
}
int** alloc_imat(int rlo, int rhi, int clo, int chi)
{
    return alloc_mat<int>(rlo, rhi, clo, chi, IARRAY, "error allocating array\n");
}

void free_fvec(float* v, int lo, int) { free_vec(v, lo); }
void free_ivec(int* v, int lo, int) { free_vec(v, lo); }
void free_ivec2(int* v, int lo, int) { free_vec(v, lo); }
void free_dvec(double* v, int lo, int) { free_vec(v, lo); }
void free_fmat(float** m, int rlo, int rhi, int clo, int) { free_mat(m, rlo, rhi, clo); }
void free_dmat(double** m, int rlo, int rhi, int clo, int) { free_mat(m, rlo, rhi, clo); }
void free_imat(int** m, int rlo, int rhi, int clo, int) { free_mat(m, rlo, rhi, clo); }
