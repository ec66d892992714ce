// Numeric work vectors and matrices indexed from any lower bound (atoms from
// 1, coordinates 1..3n). They never come back empty: a failed allocation
// saves the structure to voran.bak and ends the program.
#pragma once

// Vectors lo..hi: element i is v[i]. Memory is not cleared.
float* alloc_fvec(int lo, int hi);
int* alloc_ivec(int lo, int hi);
int* alloc_ivec2(int lo, int hi);
double* alloc_dvec(int lo, int hi);

// Matrices rlo..rhi x clo..chi: element (i, j) is m[i][j]; each row is its own block.
float** alloc_fmat(int rlo, int rhi, int clo, int chi);
double** alloc_dmat(int rlo, int rhi, int clo, int chi);
int** alloc_imat(int rlo, int rhi, int clo, int chi);

// Each frees what its allocator made, given the same bounds; a null handle is ignored.
void free_fvec(float* v, int lo, int hi);
void free_ivec(int* v, int lo, int hi);
void free_ivec2(int* v, int lo, int hi);
void free_dvec(double* v, int lo, int hi);
void free_fmat(float** m, int rlo, int rhi, int clo, int chi);
void free_dmat(double** m, int rlo, int rhi, int clo, int chi);
void free_imat(int** m, int rlo, int rhi, int clo, int chi);
