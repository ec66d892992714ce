// Element table: symbols, masses, radii and default QFX types of the
// elements 1 to 103. Accessors take the element index, atomic number - 1.
#pragma once

#include <array>
#include <cstddef>

constexpr int NELEMENTS = 103;

struct Element {
    char symbol[4];         // first letter upper case, second lower case
    int atnum;              // atomic number
    float mass;             // average mass, amu
    float isotope_mass;     // mass of the main isotope, amu
    float covalent_radius;  // Angstrom; 0.001 = never bonded by perception
    float vdw_radius;       // Angstrom
    int default_type;       // default QFX type; 0 for noble gases, >= 300 for metals
};

extern const std::array<Element, NELEMENTS> elements;

const char* element_symbol(int index);          // "XX" outside 0..102
double element_mass(int index);                 // 0 outside 0..102
double element_isotope_mass(int index);
double element_covalent_radius(int index);
double element_vdw_radius(int index);
int element_default_type(int index);

// Atomic number of the first element whose symbol equals the argument without
// regard to case; 0 when none does.
int element_number(const char* symbol);

// All outputs are 0 unless a symbol matches (without regard to case).
void element_data(const char* symbol, int* atnum, int* deftype, double* mass, double* covrad);

// First element in table order whose average mass is within 0.1 of the
// argument; 0, 0 and "XX" when none is.
void element_by_mass(double mass, int* atnum, int* deftype, char* symbol, size_t symbol_size);
