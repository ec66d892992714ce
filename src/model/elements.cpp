// The constant table of the elements hydrogen to lawrencium with their
// symbols, masses, radii and default QFX types, and its accessors.
#include "model/elements.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

// Average mass, main-isotope mass, covalent and van der Waals radius are
// single precision. A covalent radius of 0.001 marks elements that bond
// perception never bonds.
const std::array<Element, NELEMENTS> elements{{
    {"H", 1, 1.0079f, 1.007825f, 0.3f, 1.5f, 5},
    {"He", 2, 4.0026f, 4.0026f, 0.001f, 1.53f, 0},
    {"Li", 3, 6.941f, 7.016f, 1.51f, 2.0f, 301},
    {"Be", 4, 9.0121f, 9.01218f, 1.11f, 2.0f, 302},
    {"B", 5, 10.81f, 11.00931f, 0.88f, 1.98f, 26},
    {"C", 6, 12.011f, 12.0f, 0.77f, 1.94f, 1},
    {"N", 7, 14.007f, 14.00307f, 0.7f, 1.82f, 8},
    {"O", 8, 15.9994f, 15.99491f, 0.66f, 1.74f, 6},
    {"F", 9, 18.998f, 18.9984f, 0.64f, 1.71f, 11},
    {"Ne", 10, 20.179f, 19.99244f, 0.001f, 1.6f, 0},
    {"Na", 11, 22.989f, 22.9898f, 1.85f, 1.86f, 303},
    {"Mg", 12, 24.305f, 23.98504f, 1.6f, 2.2f, 304},
    {"Al", 13, 26.981f, 26.98153f, 1.43f, 1.6f, 44},
    {"Si", 14, 28.085f, 27.97693f, 1.17f, 2.25f, 19},
    {"P", 15, 30.974f, 30.97376f, 1.1f, 2.2f, 25},
    {"S", 16, 32.06f, 31.97207f, 1.04f, 2.15f, 15},
    {"Cl", 17, 35.453f, 34.96885f, 0.99f, 2.07f, 12},
    {"Ar", 18, 39.948f, 39.9624f, 0.001f, 1.99f, 0},
    {"K", 19, 39.098f, 38.96371f, 2.3f, 2.31f, 305},
    {"Ca", 20, 40.08f, 39.96259f, 2.0f, 2.81f, 306},
    {"Sc", 21, 44.956f, 44.95592f, 1.6f, 2.2f, 307},
    {"Ti", 22, 47.9f, 47.948f, 1.46f, 2.2f, 308},
    {"V", 23, 50.941f, 50.944f, 1.355f, 2.2f, 309},
    {"Cr", 24, 51.996f, 51.9405f, 1.28f, 2.2f, 310},
    {"Mn", 25, 54.938f, 54.9381f, 1.253f, 2.2f, 311},
    {"Fe", 26, 55.84f, 55.9349f, 1.222f, 2.2f, 312},
    {"Co", 27, 58.93f, 58.9332f, 1.26f, 2.2f, 313},
    {"Ni", 28, 58.7f, 57.9353f, 1.28f, 2.2f, 314},
    {"Cu", 29, 63.54f, 62.9298f, 1.13f, 2.2f, 315},
    {"Zn", 30, 65.38f, 63.9291f, 1.309f, 2.2f, 316},
    {"Ga", 31, 69.72f, 68.9257f, 1.26f, 2.2f, 317},
    {"Ge", 32, 72.5f, 73.9219f, 1.22f, 2.44f, 318},
    {"As", 33, 74.92f, 74.9216f, 1.21f, 2.4f, 319},
    {"Se", 34, 78.9f, 79.9165f, 1.17f, 2.29f, 34},
    {"Br", 35, 79.904f, 78.9183f, 1.14f, 2.22f, 13},
    {"Kr", 36, 83.8f, 83.912f, 0.001f, 2.15f, 0},
    {"Rb", 37, 85.46f, 84.9117f, 2.44f, 2.44f, 320},
    {"Sr", 38, 87.62f, 87.9056f, 2.15f, 3.0f, 321},
    {"Y", 39, 88.9f, 88.9054f, 1.85f, 1.85f, 322},
    {"Zr", 40, 91.22f, 89.9043f, 1.5f, 1.6f, 323},
    {"Nb", 41, 92.9f, 92.906f, 1.455f, 2.2f, 324},
    {"Mo", 42, 95.9f, 97.9055f, 1.41f, 2.2f, 325},
    {"Tc", 43, 98.9f, 98.908f, 1.22f, 2.2f, 326},
    {"Ru", 44, 101.0f, 101.9043f, 1.32f, 2.2f, 327},
    {"Rh", 45, 102.9f, 102.9048f, 1.355f, 2.2f, 328},
    {"Pd", 46, 106.4f, 105.9032f, 1.4f, 2.2f, 329},
    {"Ag", 47, 107.87f, 106.9041f, 1.33f, 2.2f, 330},
    {"Cd", 48, 112.4f, 113.9036f, 1.51f, 2.2f, 331},
    {"In", 49, 114.82f, 114.9041f, 1.45f, 2.2f, 332},
    {"Sn", 50, 118.6f, 119.9022f, 1.4f, 2.59f, 32},
    {"Sb", 51, 121.7f, 120.9038f, 1.41f, 2.2f, 334},
    {"Te", 52, 127.6f, 129.9067f, 1.37f, 2.44f, 35},
    {"I", 53, 126.904f, 126.904473f, 1.33f, 2.15f, 14},
    {"Xe", 54, 131.3f, 131.9042f, 0.001f, 2.28f, 0},
    {"Cs", 55, 132.9f, 132.9051f, 2.62f, 2.62f, 336},
    {"Ba", 56, 137.3f, 137.905f, 2.15f, 3.07f, 337},
    {"La", 57, 138.9f, 138.9061f, 1.85f, 2.78f, 338},
    {"Ce", 58, 140.12f, 139.9053f, 1.85f, 2.78f, 339},
    {"Pr", 59, 140.91f, 140.9074f, 1.85f, 2.78f, 340},
    {"Nd", 60, 144.24f, 141.9075f, 1.85f, 2.78f, 341},
    {"Pm", 61, 147.0f, 146.9152f, 1.85f, 2.78f, 342},
    {"Sm", 62, 150.35f, 151.9195f, 1.85f, 2.78f, 343},
    {"Eu", 63, 151.96f, 152.9212f, 1.85f, 2.78f, 344},
    {"Gd", 64, 157.25f, 157.9241f, 1.85f, 2.78f, 345},
    {"Tb", 65, 158.92f, 158.925f, 1.85f, 2.78f, 346},
    {"Dy", 66, 162.5f, 163.9288f, 1.85f, 2.78f, 347},
    {"Ho", 67, 164.93f, 164.9303f, 1.85f, 2.78f, 348},
    {"Er", 68, 167.26f, 165.9304f, 1.85f, 2.78f, 349},
    {"Tm", 69, 168.93f, 168.9344f, 1.85f, 2.78f, 350},
    {"Yb", 70, 173.04f, 173.939f, 1.85f, 2.78f, 351},
    {"Lu", 71, 174.97f, 174.9409f, 1.85f, 2.78f, 352},
    {"Hf", 72, 178.4f, 179.9468f, 1.6f, 3.0f, 353},
    {"Ta", 73, 180.95f, 180.948f, 1.455f, 3.0f, 354},
    {"W", 74, 183.8f, 183.951f, 1.4f, 3.0f, 355},
    {"Re", 75, 186.2f, 186.956f, 1.355f, 3.0f, 356},
    {"Os", 76, 190.2f, 191.9615f, 1.355f, 3.0f, 357},
    {"Ir", 77, 192.2f, 192.9633f, 1.22f, 3.0f, 358},
    {"Pt", 78, 195.0f, 194.9648f, 1.4f, 3.0f, 359},
    {"Au", 79, 196.97f, 196.9666f, 1.25f, 3.0f, 360},
    {"Hg", 80, 200.5f, 201.9706f, 1.51f, 3.0f, 361},
    {"Tl", 81, 204.3f, 204.9745f, 1.7f, 3.0f, 362},
    {"Pb", 82, 207.2f, 207.9766f, 1.5f, 2.74f, 33},
    {"Bi", 83, 208.98f, 208.9804f, 1.51f, 3.0f, 363},
    {"Po", 84, 210.0f, 210.0f, 1.47f, 3.0f, 364},
    {"At", 85, 210.0f, 210.0f, 1.44f, 3.0f, 365},
    {"Rn", 86, 222.0f, 222.0f, 0.001f, 3.0f, 366},
    {"Fr", 87, 223.0f, 223.0f, 0.001f, 3.0f, 367},
    {"Ra", 88, 226.0f, 226.0f, 0.001f, 3.0f, 368},
    {"Ac", 89, 227.0f, 227.0f, 0.001f, 3.0f, 369},
    {"Th", 90, 232.04f, 232.04f, 0.001f, 3.0f, 370},
    {"Pa", 91, 231.0f, 231.0f, 0.001f, 3.0f, 371},
    {"U", 92, 238.03f, 238.03f, 0.001f, 3.0f, 372},
    {"Np", 93, 237.0f, 237.0f, 0.001f, 3.0f, 373},
    {"Pu", 94, 242.0f, 242.0f, 0.001f, 3.0f, 374},
    {"Am", 95, 243.0f, 243.0f, 0.001f, 3.0f, 375},
    {"Cm", 96, 247.0f, 247.0f, 0.001f, 3.0f, 376},
    {"Bk", 97, 249.0f, 249.0f, 0.001f, 3.0f, 377},
    {"Cf", 98, 251.0f, 251.0f, 0.001f, 3.0f, 378},
    {"Es", 99, 254.0f, 254.0f, 0.001f, 3.0f, 379},
    {"Fm", 100, 253.0f, 253.0f, 0.001f, 3.0f, 380},
    {"Md", 101, 256.0f, 256.0f, 0.001f, 3.0f, 381},
    {"No", 102, 253.0f, 253.0f, 0.001f, 3.0f, 382},
    {"Lr", 103, 257.0f, 257.0f, 0.001f, 3.0f, 383},
}};

namespace {
// Indices here are atomic number minus 1, so hydrogen is 0 and lawrencium 102. A lone pair, with
// atomic number 0, arrives as -1 and is turned away by the lower test.
bool in_range(int index) { return index >= 0 && index < NELEMENTS; }

// The program runs in the C locale, where only a-z have upper cases: the
// letters are compared without a library call for each (symbols are looked
// up for every atom a file names).
unsigned char upper(char c)
{
    // The unsigned cast keeps bytes above 127 from going negative where char is signed; they fall
    // outside 97..122 and come back unchanged. For example 'l' is 108 and becomes 76, 'L'.
    const auto u = static_cast<unsigned char>(c);
    return u >= 97 && u <= 122 ? static_cast<unsigned char>(u - 32) : u;   // a-z to A-Z
}

// Compares whole symbols without regard to case, so "CL", "cl" and "Cl" are equal. Blanks are not
// trimmed: "C " with a trailing space matches nothing in the table. A null pointer on either side
// counts as no match.
bool same_symbol(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b)
        if (upper(*a) != upper(*b))
            return false;
    // The loop stops once either string ends, so the two characters can be equal here only when
    // both have ended. This keeps "C" from matching "Cl": after the common C, a terminator is
    // compared with 'l'.
    return *a == *b;
}
} // namespace

// The accessors from here on take an index, not an atomic number: 5 gives "C", while 6 gives "N".
// Outside the table they return a neutral value instead of reading past the array, "XX" for the
// symbol and 0 for the rest.
const char* element_symbol(int index) { return in_range(index) ? elements[index].symbol : "XX"; }
// The table holds floats, so the double returned carries float rounding; compare it with a
// tolerance, not for equality with a decimal constant.
double element_mass(int index) { return in_range(index) ? elements[index].mass : 0.0; }
double element_isotope_mass(int index) { return in_range(index) ? elements[index].isotope_mass : 0.0; }
// An index outside the table gives exactly 0.0, which differs from the 0.001 stored for elements
// that are never bonded.
double element_covalent_radius(int index) { return in_range(index) ? elements[index].covalent_radius : 0.0; }
double element_vdw_radius(int index) { return in_range(index) ? elements[index].vdw_radius : 0.0; }
// A result of 0 does not prove a bad index, because helium and several other noble gases have 0 in
// the table as well.
int element_default_type(int index) { return in_range(index) ? elements[index].default_type : 0; }

// Returns the atomic number, not the table index, so subtract 1 before passing the result to the
// accessors above. "Cl" gives 17, and its entry is at index 16. An unknown or null symbol gives 0,
// which would become index -1 and so the accessors' neutral values.
int element_number(const char* symbol)
{
    for (const Element& e : elements)
        if (same_symbol(symbol, e.symbol))
            return e.atnum;
    return 0;
}

// Fetches several values in one search of the table. The outputs are zeroed before the search, so
// an unknown symbol leaves four zeros rather than what the caller had there; an atomic number of 0
// is the sign of a miss. All four pointers are written without a test and must not be null.
void element_data(const char* symbol, int* atnum, int* deftype, double* mass, double* covrad)
{
    *atnum = 0;
    *deftype = 0;
    *mass = 0.0;
    *covrad = 0.0;
    for (const Element& e : elements) {
        if (same_symbol(symbol, e.symbol)) {
            *atnum = e.atnum;
            *deftype = e.default_type;
            *mass = e.mass;
            *covrad = e.covalent_radius;
            return;
        }
    }
}

// Finds an element from its average mass, for input that gives masses but no symbols. Isotope
// masses are not consulted: 34.97 is about 0.48 away from chlorine's 35.453 and finds nothing,
// whereas 12.0 is only 0.011 away from carbon's 12.011 and gives "C".
void element_by_mass(double mass, int* atnum, int* deftype, char* symbol, size_t symbol_size)
{
    for (const Element& e : elements) {
        // The first entry within the tolerance wins, not the nearest one, so table order decides
        // ties. Polonium and astatine both have 210.0, and that mass gives polonium; in the same
        // way 253.0 gives fermium and not nobelium.
        if (std::fabs(static_cast<double>(e.mass) - mass) < 0.1) {
            *atnum = e.atnum;
            *deftype = e.default_type;
            // symbol_size counts the terminator, so three bytes hold any symbol in the table; a
            // smaller buffer gets a shortened symbol.
            std::snprintf(symbol, symbol_size, "%s", e.symbol);
            return;
        }
    }
    *atnum = 0;
    *deftype = 0;
    // A miss still fills the buffer, with the same "XX" that element_symbol gives for an index
    // outside the table, so the caller can print it either way.
    std::snprintf(symbol, symbol_size, "%s", "XX");
}
