// Harmonic normal modes from the Cartesian Hessian of the term table,
// infrared intensities from the charges, symmetry species from displaced
// structures, the vibration file and the thermochemistry table.
#include "calc/vibrations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/fileio.h"
#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/modesym.h"
#include "calc/multipoles.h"
#include "calc/symeigen.h"
#include "calc/terms.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// CODATA 2018 and the thermochemical calorie.
constexpr double R_CAL = 1.98720425864083;         // cal/mol/K
constexpr double KCAL_PER_CM = 2.859144e-3;        // h c N_A, kcal/mol per cm-1
constexpr double C2 = 1.438776877;                 // h c / k, cm K
constexpr double KB = 1.380649e-23;                // J/K
constexpr double HPLANCK = 6.62607015e-34;         // J s
constexpr double AMU = 1.66053906660e-27;          // kg
constexpr double PRESSURE = 101325.0;              // Pa
constexpr double E39_TO_SI = 1e-46;                // 10^-39 g cm^2 -> kg m^2
constexpr double INTENSITY = 97.217;
constexpr double SPECIES_STEP = 0.2;              // Angstrom

// A missing mass becomes 0.001 so that the inverse square root used in mass weighting stays
// finite.
double atom_mass(int i) { return atoms[i].mass > 0.0 ? atoms[i].mass : 0.001; }

} // namespace

// Converts an eigenvalue in kcal/mol/A^2/amu to a wavenumber: 418.4 turns it into ps^-2, and
// 0.0299792458 is the speed of light in cm/ps. An eigenvalue of 1 gives about 108.6 cm-1. A
// negative eigenvalue has an imaginary frequency, which is returned as a negative number, so -1
// gives about -108.6.
double frequency_of_eigenvalue(double lambda)
{
    const double f = std::sqrt(std::fabs(lambda)) * std::sqrt(418.4) / (0.0299792458 * 2.0 * PI);
    return lambda < 0.0 ? -f : f;
}

// The budget covers three square matrices of 8-byte doubles that exist together: the Hessian, its
// mass-weighted copy and the displacements. The square root gives the number of coordinates, and
// dividing by 3 gives atoms, rounded down.
int max_vibration_atoms()
{
    return static_cast<int>(std::sqrt(VIB_MEMORY_BUDGET / (3.0 * 8.0)) / 3.0);
}

// Builds the dense matrix, row-major with 3 * natom coordinates, where atom i's coordinate a has
// index 3 * (i - 1) + a. On failure st holds the message and the caller must not use h.
bool assemble_full_hessian(std::vector<double>& h, Status& st)
{
    const long n = 3L * natom;
    // The limit is checked before n * n is formed and allocated, so an oversized structure gets a
    // clear message rather than an allocation failure.
    if (natom > max_vibration_atoms()) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "A vibrational analysis of %d atoms needs more memory than this program can use "
                      "(at most %d atoms).",
                      natom, max_vibration_atoms());
        st.fail(text, "Vibrational Analysis");
        return false;
    }
    try {
        h.assign(static_cast<std::size_t>(n * n), 0.0);
    } catch (const std::bad_alloc&) {
        char text[160];
        std::snprintf(text, sizeof text, "Not enough memory for the Hessian of %d atoms.", natom);
        st.fail(text, "Vibrational Analysis");
        return false;
    }
    WorkMatrix<float>* rows[3] = {&hessrowx, &hessrowy, &hessrowz};
    for (int i = 1; i <= natom; ++i) {
        // Each call leaves atom i's three rows in the shared work matrices hessrowx, hessrowy and
        // hessrowz, so they have to be copied out before the next atom is processed.
        terms_hessian_row(i);
        for (int a = 0; a < 3; ++a) {
            const long u = 3L * (i - 1) + a;
            for (int j = 1; j <= natom; ++j)
                for (int b = 0; b < 3; ++b)
                    h[static_cast<std::size_t>(u * n + 3L * (j - 1) + b)] = (*rows[a])[j][b];
        }
    }
    // The rows come from single-precision work arrays and are built atom by atom, so mirrored
    // elements can differ slightly. Both are replaced by their mean, because the eigenvalue solver
    // expects an exactly symmetric matrix.
    for (long u = 0; u < n; ++u)
        for (long v = u + 1; v < n; ++v) {
            const double m = 0.5 * (h[static_cast<std::size_t>(u * n + v)] + h[static_cast<std::size_t>(v * n + u)]);
            h[static_cast<std::size_t>(u * n + v)] = h[static_cast<std::size_t>(v * n + u)] = m;
        }
    return true;
}

// Mass-weights the Hessian, diagonalises it and turns the eigenvectors back into Cartesian
// displacements. Mode m occupies disp[m * n .. m * n + n - 1], scaled to unit length. If the
// solver does not converge, the arrays are still filled and the result is false.
bool normal_modes_of(const std::vector<double>& h, bool linear, NormalModes& out, Status& st)
{
    const int n = 3 * natom;
    out = NormalModes{};
    out.ncoord = n;
    std::vector<double> a, d, e;
    try {
        a.resize(static_cast<std::size_t>(n) * n);
        d.resize(n);
        e.resize(n);
        out.disp.resize(static_cast<std::size_t>(n) * n);
    } catch (const std::bad_alloc&) {
        st.fail("Not enough memory for the normal modes.", "Vibrational Analysis");
        return false;
    }
    std::vector<double> rm(n);
    // Three successive coordinates share one atom: u = 4 gives u / 3 + 1 = 2, the y coordinate of
    // atom 2.
    for (int u = 0; u < n; ++u)
        rm[u] = 1.0 / std::sqrt(atom_mass(u / 3 + 1));
    // Element (u, v) is divided by the square root of both masses. This keeps the matrix
    // symmetric, which dividing by one mass alone would not. The Hessian h itself stays unchanged.
    for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v)
            a[static_cast<std::size_t>(u) * n + v] = h[static_cast<std::size_t>(u) * n + v] * rm[u] * rm[v];
    if (n > 0) {
        // The two calls belong together: the first reduces a to a diagonal d and off-diagonal e
        // while accumulating the transformation in a, and tqli then finishes with eigenvalues in d
        // and eigenvectors in the columns of a.
        tridiagonalize(a.data(), n, d.data(), e.data());
        out.converged = tqli(d.data(), e.data(), n, a.data());
    }
    if (!out.converged) {
        log_line("Error in tqli\n");
        st.warn("Error in Tqli", "Error");
    }
    out.eigval = d;
    out.freq.resize(n);
    for (int m = 0; m < n; ++m) {
        out.freq[m] = frequency_of_eigenvalue(d[m]);
        double len = 0.0;
        for (int u = 0; u < n; ++u) {
            // Reading column m of a and writing row m of disp transposes the storage, so a mode
            // can later be passed as one contiguous block. The factor rm removes the mass
            // weighting, after which the vector no longer has unit length and is normalised again.
            const double x = a[static_cast<std::size_t>(u) * n + m] * rm[u];
            out.disp[static_cast<std::size_t>(m) * n + u] = x;
            len += x * x;
        }
        len = std::sqrt(len);
        if (len > 0.0)
            for (int u = 0; u < n; ++u)
                out.disp[static_cast<std::size_t>(m) * n + u] /= len;
    }
    // The zero modes: the nzero of smallest |eigenvalue|.
    out.nzero = std::min(n, linear ? 5 : 6);
    // Translations and rotations are flagged rather than removed, so the mode indices still match
    // the eigenvalues. Absolute values are compared because rounding can make these eigenvalues
    // slightly negative. For a bent triatomic, 6 of the 9 modes are flagged and 3 remain.
    out.is_zero.assign(n, 0);
    std::vector<int> order(n);
    for (int m = 0; m < n; ++m)
        order[m] = m;
    std::stable_sort(order.begin(), order.end(),
                     [&d](int p, int q) { return std::fabs(d[p]) < std::fabs(d[q]); });
    for (int k = 0; k < out.nzero; ++k)
        out.is_zero[order[k]] = 1;
    return out.converged;
}

// Fills a table whose rows are translation, rotation, vibration, mixing and total, and whose
// columns are energy, enthalpy, entropy, free energy and heat capacity. Energies are in kcal/mol,
// entropy and heat capacity in cal/mol/K. The temperature t must be positive, since it divides and
// enters logarithms.
void thermochemistry(const std::vector<double>& fundamentals, double mass, const SymResult& sym, double etotal,
                     double t, Thermo& out)
{
    out = Thermo{};
    out.t = t;
    const double rk = R_CAL / 1000.0;   // kcal/mol/K
    double(&r)[5][5] = out.row;
    // Translation (Sackur-Tetrode at 1 atm); H includes p V = R T.
    const double m = mass * AMU;
    const double lambda3 = std::pow(2.0 * PI * m * KB * t / (HPLANCK * HPLANCK), 1.5);
    // At 298.15 K, R T is about 0.592 kcal/mol, so the translational energy is 0.889 and the
    // enthalpy 1.481. The heat capacity of 2.5 R is the constant-pressure value, matching that
    // enthalpy.
    r[0][0] = 1.5 * rk * t;
    r[0][1] = r[0][0] + rk * t;
    r[0][2] = mass > 0.0 ? R_CAL * (std::log(lambda3 * KB * t / PRESSURE) + 2.5) : 0.0;
    r[0][4] = 2.5 * R_CAL;
    // Rotation (rigid rotor, high-temperature limit).
    const double sigma = sym.symnum > 0 ? sym.symnum : 1;
    const double rotk = 8.0 * PI * PI * KB * t / (HPLANCK * HPLANCK);
    // A linear molecule has two rotational degrees of freedom and so gets R T and one moment of
    // inertia; the other shapes get 1.5 R T and the product of all three moments. A zero moment or
    // product gives zero entropy instead of the logarithm of zero.
    if (sym.toptype == TOP_LINEAR) {
        const double inertia = sym.ic * E39_TO_SI;   // the two equal moments, never their vector sum
        r[1][0] = rk * t;
        r[1][2] = inertia > 0.0 ? R_CAL * (std::log(rotk * inertia / sigma) + 1.0) : 0.0;
        r[1][4] = R_CAL;
    } else {
        const double prod = sym.ia * sym.ib * sym.ic * E39_TO_SI * E39_TO_SI * E39_TO_SI;
        r[1][0] = 1.5 * rk * t;
        r[1][2] = prod > 0.0 ? R_CAL * (std::log(std::sqrt(PI * prod) * std::pow(rotk, 1.5) / sigma) + 1.5) : 0.0;
        r[1][4] = 1.5 * R_CAL;
    }
    r[1][1] = r[1][0];
    // Vibration.
    double zpe = 0.0, ev = 0.0, sv = 0.0, cv = 0.0;
    for (double nu : fundamentals) {
        // Imaginary and zero frequencies are skipped: at nu = 0 the factor 1 - e vanishes and the
        // terms below would divide by it.
        if (nu <= 0.0)
            continue;
        // x is the vibrational quantum over k T. For 1000 cm-1 at 298.15 K it is about 4.83 and e
        // about 0.0080, so the mode adds 1.43 kcal/mol of zero-point energy but only about 0.023
        // of thermal energy.
        const double x = C2 * nu / t, e = std::exp(-x);
        zpe += 0.5 * KCAL_PER_CM * nu;
        ev += KCAL_PER_CM * nu * e / (1.0 - e);
        sv += x * e / (1.0 - e) - std::log(1.0 - e);
        cv += x * x * e / ((1.0 - e) * (1.0 - e));
    }
    out.zpe = zpe;
    r[2][0] = r[2][1] = ev + zpe;
    r[2][2] = R_CAL * sv;
    r[2][4] = R_CAL * cv;
    // Mixing of the two enantiomers.
    r[3][2] = sym.chiral ? R_CAL * std::log(2.0) : 0.0;
    // G = H - T S for each contribution; the 0.001 converts entropy from cal to kcal. For a chiral
    // molecule the mixing row has S = R ln 2, about 1.377, which lowers G by about 0.41 kcal/mol
    // at 298.15 K.
    for (int k = 0; k < 4; ++k)
        r[k][3] = r[k][1] - 0.001 * t * r[k][2];
    for (int c = 0; c < 5; ++c) {
        r[4][c] = 0.0;
        for (int k = 0; k < 4; ++k)
            r[4][c] += r[k][c];
    }
    // The potential energy shifts energy, enthalpy and free energy alike. It is added after the
    // sum, to the total row only, and does not enter entropy or heat capacity.
    r[4][0] += etotal;
    r[4][1] += etotal;
    r[4][3] += etotal;
}

namespace {

// The proper rotation R with frame = R (x - c) for the atoms, from three
// atoms not on one line; false when all atoms lie on a line.
bool frame_rotation(double** frame, double rot[3][3])
{
    double x0[3], c[3] = {0, 0, 0}, msum = 0.0;
    for (int i = 1; i <= natom; ++i) {
        msum += atom_mass(i);
        c[0] += atom_mass(i) * atoms[i].x;
        c[1] += atom_mass(i) * atoms[i].y;
        c[2] += atom_mass(i) * atoms[i].z;
    }
    for (int k = 0; k < 3; ++k)
        x0[k] = c[k] / msum;
    // Builds a right-handed orthonormal basis from three points: the first axis runs from p to q,
    // the second is the part of r - p perpendicular to it, and the third is their cross product.
    // It fails if p and q nearly coincide or r lies within 0.001 of their line, where the second
    // axis would have no reliable direction.
    auto basis = [](const double p[3], const double q[3], const double r[3], double b[3][3]) {
        double u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = q[k] - p[k];
            v[k] = r[k] - p[k];
        }
        const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (int k = 0; k < 3; ++k)
            b[0][k] = u[k] / lu;
        const double dv = v[0] * b[0][0] + v[1] * b[0][1] + v[2] * b[0][2];
        for (int k = 0; k < 3; ++k)
            v[k] -= dv * b[0][k];
        const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (lu < 1e-6 || lv < 1e-3)
            return false;
        for (int k = 0; k < 3; ++k)
            b[1][k] = v[k] / lv;
        b[2][0] = b[0][1] * b[1][2] - b[0][2] * b[1][1];
        b[2][1] = b[0][2] * b[1][0] - b[0][0] * b[1][2];
        b[2][2] = b[0][0] * b[1][1] - b[0][1] * b[1][0];
        return true;
    };
    // Atom 1 is always one corner, and pairs are tried until the same three atoms give a usable
    // basis in both coordinate sets. With two atoms the inner loop never runs, so the result is
    // false.
    for (int a = 2; a <= natom; ++a)
        for (int b = a + 1; b <= natom; ++b) {
            const double p[3] = {atoms[1].x - x0[0], atoms[1].y - x0[1], atoms[1].z - x0[2]};
            const double q[3] = {atoms[a].x - x0[0], atoms[a].y - x0[1], atoms[a].z - x0[2]};
            const double r[3] = {atoms[b].x - x0[0], atoms[b].y - x0[1], atoms[b].z - x0[2]};
            double bo[3][3], bf[3][3];
            if (!basis(p, q, r, bo) || !basis(frame[1], frame[a], frame[b], bf))
                continue;
            // Sums the outer products of matching axes, which maps each axis of the structure onto
            // its counterpart in the frame. Both bases are right-handed, so the product is a
            // rotation without reflection.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    rot[i][j] = bf[0][i] * bo[0][j] + bf[1][i] * bo[1][j] + bf[2][i] * bo[2][j];
            return true;
        }
    return false;
}

// Charges for the intensities: the atoms' charges, or for MM3 charges
// made from the bond dipoles; neither the atoms' charges nor the bond
// dipoles of the calculation change.
std::vector<double> intensity_charges()
{
    // Sized natom + 1 because atoms are numbered from 1; element 0 stays unused.
    std::vector<double> q(natom + 1, 0.0);
    if (ffchoice.ffparm != FF_MM3) {
        for (int i = 1; i <= natom; ++i)
            q[i] = atoms[i].charge;
        return q;
    }
    for (int k = 0; k < ffbonds.nffbond; ++k) {
        const int a = ffbonds.b[k][0], b = ffbonds.b[k][1];
        // The parameter lists may be shorter than the bond list. A bond without an entry gets 0
        // here or for its length, and is then skipped below, which also avoids dividing by a zero
        // length.
        double mu = k < static_cast<int>(bond_dipole.size()) ? bond_dipole[k] : 0.0;
        // Replaces only the local value for this type pairing; the stored bond dipole is left as
        // it was.
        if (atoms[a].type == 1 && (atoms[b].type == 5 || atoms[b].type == 36))
            mu = -0.7;
        const double r0 = k < static_cast<int>(bond_r0.size()) ? bond_r0[k] : 0.0;
        if (mu == 0.0 || r0 <= 0.0)
            continue;
        // Half of w goes to each end with opposite signs, so the bond adds no net charge. With mu
        // = -0.7 and r0 = 1.1, w is about -0.267: the end with the lower type number gets -0.134
        // and the other +0.134. With equal types, atom b takes the role of the lower one.
        const double w = 0.42 * mu / r0;
        if (atoms[a].type < atoms[b].type) {
            q[a] += 0.5 * w;
            q[b] -= 0.5 * w;
        } else {
            q[a] -= 0.5 * w;
            q[b] += 0.5 * w;
        }
    }
    return q;
}

// The charge dipole and second moments of the intensity charges in the
// frame the point-group search left, logged; the atoms keep their charges.
void log_multipoles(const std::vector<double>& q, double** frame)
{
    // The dipole and the second moments are cleared first, so that nothing from an earlier
    // calculation remains in the logged values.
    molprops.dipx = molprops.dipy = molprops.dipz = 0.0;
    reset_multipoles();
    std::vector<double> kept(natom + 1);
    for (int i = 1; i <= natom; ++i) {
        // compute_multipoles takes no charge argument, so q is put into the atoms for the duration
        // of the call. The originals must be restored before returning, or later energy
        // calculations would use the substitutes.
        kept[i] = atoms[i].charge;
        atoms[i].charge = q[i];
    }
    compute_multipoles(frame);
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = kept[i];
    log_line("Dipole Moment: %f %f %f\n", molprops.dipx, molprops.dipy, molprops.dipz);
    log_line("Quadrapole Mom: %f %f %f\n", quadmom[0], quadmom[1], quadmom[2]);
    log_line("                %f %f %f\n", quadmom[3], quadmom[4], quadmom[5]);
    log_line("                %f %f %f\n", quadmom[6], quadmom[7], quadmom[8]);
}

const char* shape_name(int top)
{
    switch (top) {
    case TOP_LINEAR: return "LINEAR";
    case TOP_ASYMMETRIC: return "ASYMMETRIC ROTOR";
    case TOP_PROLATE: return "PROLATE SYMMETRIC ROTOR";
    case TOP_OBLATE: return "OBLATE SYMMETRIC ROTOR";
    case TOP_SPHERICAL: return "SPHERICAL ROTOR";
    case TOP_PLANAR: return "PLANAR";
    // A shape without a name gives a null pointer, and the report then omits its shape line.
    default: return nullptr;
    }
}

// Writes the atoms and then every mode, including those flagged as zero modes. Failures are
// reported as warnings, so the analysis can go on to its log report.
bool write_vib_file(const std::string& path, const NormalModes& nm, const std::vector<int>& species,
                    const std::vector<double>& intensity, Status& st)
{
    SaveFile file("", path.c_str(), false);
    FILE* f = file.get();
    if (f == nullptr) {
        char text[600];
        std::snprintf(text, sizeof text, "Cannot write the vibration file %s", path.c_str());
        st.warn(text, "Vibrational Analysis");
        return false;
    }
    std::fprintf(f, "\nCurrent Structure\n");
    for (int i = 1; i <= natom; ++i)
        std::fprintf(f, "%d  %d %f %f %f\n", i, atoms[i].atnum, atoms[i].x, atoms[i].y, atoms[i].z);
    std::fprintf(f, "\n\nMass Weighted Eigenvectors\n");
    const int n = nm.ncoord;
    // Modes are printed in blocks of five columns: nine modes give columns 0..4 and then 5..8.
    // Each block repeats all n coordinate rows, numbered from 0, so row 4 is the y displacement of
    // atom 2.
    for (int m0 = 0; m0 < n; m0 += 5) {
        const int cnt = std::min(5, n - m0);
        std::fprintf(f, "\nFreq:    ");
        for (int k = 0; k < cnt; ++k)
            std::fprintf(f, " %8.3f", nm.freq[m0 + k]);
        std::fprintf(f, "\nSym:      ");
        for (int k = 0; k < cnt; ++k)
            std::fprintf(f, "%s%s", k == 0 ? "   " : "       ", species_names[species[m0 + k]]);
        std::fprintf(f, "\nInt:     ");
        for (int k = 0; k < cnt; ++k)
            std::fprintf(f, " %8.4f", intensity[m0 + k]);
        std::fprintf(f, "\n\n");
        for (int u = 0; u < n; ++u) {
            std::fprintf(f, "%-d :      ", u);
            for (int k = 0; k < cnt; ++k)
                std::fprintf(f, " %8.3f", nm.disp[static_cast<std::size_t>(m0 + k) * n + u]);
            std::fprintf(f, "\n");
        }
    }
    // The save counts as successful only once commit returns true; write errors are picked up here
    // instead of after each fprintf.
    if (!file.commit()) {
        char text[700];
        std::snprintf(text, sizeof text, "Error writing the vibration file %s (%s). The file was not saved.",
                      path.c_str(), std::strerror(file.error()));
        st.warn(text, "Vibrational Analysis");
        return false;
    }
    return true;
}

} // namespace

// Runs the stages in a fixed order: point group, Hessian, modes, charges, then intensity and
// species for each mode. With fewer than two atoms, or without a Hessian, it returns early with
// species empty, which callers use to recognise that there are no results.
bool run_vibrational_analysis(VibAnalysis& out, Status& st)
{
    out = VibAnalysis{};
    if (natom < 2)
        return false;
    // This changes the atoms themselves, so the later mass total agrees with the masses used for
    // the modes.
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].mass <= 0.0)
            atoms[i].mass = 0.001;
    // The point group of the structure; its frame is the reference of the species.
    char* group = out.group;
    double** frame = alloc_sym_table();
    copy_atoms_to_table(frame);
    find_point_group(2, group, frame);
    // The symmetry result and the moments of inertia are copied now, because the point-group
    // searches on displaced structures below work through the same globals.
    const SymResult sym = symres;
    out.sym = sym;
    const double moments[3] = {molprops.ix, molprops.iy, molprops.iz};

    std::vector<double> h;
    NormalModes& nm = out.modes;
    if (!assemble_full_hessian(h, st)) {
        free_sym_table(frame);
        return false;
    }
    normal_modes_of(h, sym.toptype == TOP_LINEAR, nm, st);
    // Swapping with an empty vector gives the memory back at once, which clear() would not do. The
    // Hessian is not needed after the modes are known.
    std::vector<double>().swap(h);
    const int n = nm.ncoord;

    // Intensities and species.
    const std::vector<double> q = intensity_charges();
    log_multipoles(q, frame);
    std::vector<double>& intensity = out.intensity;
    std::vector<int>& species = out.species;
    intensity.assign(n, 0.0);
    species.assign(n, 0);
    double rot[3][3];
    // For a linear structure no rotation is found. The intensities are still computed, but all
    // species keep the index 0 assigned above.
    const bool have_rot = frame_rotation(frame, rot);
    double** moved = alloc_sym_table();
    double** scratch = alloc_sym_table();
    for (int m = 0; m < n; ++m) {
        const double* v = &nm.disp[static_cast<std::size_t>(m) * n];
        double dmu[3] = {0, 0, 0};
        // The dipole change along the mode is the sum of charge times displacement over the atoms.
        // The intensity depends only on its squared length, so the structure's own axes serve and
        // no rotation is needed.
        for (int i = 1; i <= natom; ++i)
            for (int k = 0; k < 3; ++k)
                dmu[k] += q[i] * v[3 * (i - 1) + k];
        intensity[m] = INTENSITY * (dmu[0] * dmu[0] + dmu[1] * dmu[1] + dmu[2] * dmu[2]);
        if (!have_rot)
            continue;
        // The structure displaced along the mode, its largest atom step
        // SPECIES_STEP: far above the coincidence tolerance, yet small
        // enough that no displaced structure reaches a higher symmetry
        // (a unit vector moves the hydrogens of water into a line).
        double largest = 0.0;
        for (int i = 0; i < natom; ++i)
            largest = std::max(largest, std::sqrt(v[3 * i] * v[3 * i] + v[3 * i + 1] * v[3 * i + 1] +
                                                  v[3 * i + 2] * v[3 * i + 2]));
        // Scales by the atom that moves furthest: if its step in the unit vector is 0.5, the scale
        // is 0.4 and that atom moves 0.2 Angstrom. A mode without motion gets scale 0 instead of a
        // division by zero.
        const double scale = largest > 0.0 ? SPECIES_STEP / largest : 0.0;
        for (int i = 1; i <= natom; ++i) {
            const double* d = v + 3 * (i - 1);
            // The displacement is in the structure's axes and the frame in those of the
            // point-group search, so it must be rotated before it is added. Being a difference of
            // positions, it needs no shift of origin.
            for (int k = 0; k < 3; ++k)
                moved[i][k] = frame[i][k] + scale * (rot[k][0] * d[0] + rot[k][1] * d[1] + rot[k][2] * d[2]);
        }
        // The point-group search gets a copy to work on, while moved keeps the alignment with
        // frame that the classification's comparison depends on.
        for (int i = 1; i <= natom; ++i)
            for (int k = 0; k < 3; ++k)
                scratch[i][k] = moved[i][k];
        char dgroup[8];
        find_point_group(1, dgroup, scratch);
        species[m] = classify_mode_symmetry(group, dgroup, frame, moved);
    }
    free_sym_table(scratch);
    free_sym_table(moved);
    free_sym_table(frame);
    // Restores the moments of the undisplaced structure, so that callers do not see those of the
    // last displaced one.
    molprops.ix = moments[0];
    molprops.iy = moments[1];
    molprops.iz = moments[2];
    return nm.converged;
}

// Runs the analysis, optionally writes the file, and logs the report. An empty path skips the
// file, and a null freqs skips returning the frequencies. Values are appended to freqs, so
// existing contents remain.
bool analyze_vibrations_to(const std::string& path, std::vector<double>* freqs, Status& st)
{
    VibAnalysis va;
    run_vibrational_analysis(va, st);
    // The outcome is judged by the data rather than by the return value, so a run whose solver did
    // not converge is still reported and only yields false at the end.
    if (va.modes.ncoord == 0 || va.species.empty())
        return false;
    const NormalModes& nm = va.modes;
    const SymResult& sym = va.sym;
    const char* group = va.group;
    const std::vector<int>& species = va.species;
    const std::vector<double>& intensity = va.intensity;
    const int n = nm.ncoord;
    if (!path.empty())
        write_vib_file(path, nm, species, intensity, st);

    // Log report.
    log_line("\n==========================================================\n");
    log_line("Normal Mode Vibrational Analysis\n\n");
    if (const char* s = shape_name(sym.toptype))
        log_line("Molecular Shape: %s\n", s);
    log_line("Symmetry Point Group: %s\n", group);
    log_line("Symmetry Number: %d\n", sym.symnum);
    log_line(sym.chiral ? "Chirality: Yes\n" : "Chirality: No\n");
    log_line("==========================================================\n");
    log_line("\nFundmental Normal Vibrational Frequencies\n");
    std::vector<double> fundamentals;
    int number = 0, imaginary = 0;
    // Only unflagged modes are listed, and number counts those from 0, so it differs from the mode
    // index m in the vibration file. freqs receives imaginary modes too, as negative values,
    // whereas the thermochemistry gets the positive ones alone.
    for (int m = 0; m < n; ++m) {
        if (nm.is_zero[m])
            continue;
        log_line("   %-3d            %8.3f      %s    %8.3f\n", number++, nm.freq[m], species_names[species[m]],
                 intensity[m]);
        if (freqs != nullptr)
            freqs->push_back(nm.freq[m]);
        if (nm.freq[m] > 0.0)
            fundamentals.push_back(nm.freq[m]);
        else
            ++imaginary;
    }
    if (imaginary > 0)
        log_line("%d imaginary frequencies (printed negative): not a minimum; left out of the thermochemistry\n",
                 imaginary);
    log_line("\nMoments of Inertia\n");
    log_line(" IX = %8.3f   IY = %8.3f   IZ = %8.3f\n", sym.ia, sym.ib, sym.ic);
    double mass = 0.0;
    for (int i = 1; i <= natom; ++i)
        mass += atoms[i].mass;
    Thermo th;
    // energies.total is taken as it stands and is not recomputed here, so it has to belong to the
    // current geometry for the totals to make sense.
    thermochemistry(fundamentals, mass, sym, energies.total, 298.15, th);
    log_line("\nTemperatur: %8.3f K \n", th.t);
    log_line("\nZero Point Energy: %8.3f kcal/mol \n", th.zpe);
    log_line("\n                    Energy       Enthalpy       Entropy      Free Energy      Heat Capacity\n");
    log_line("\n                    kcal/mol     kcal/mol       eu           kcal/mol          cal/mol/deg\n");
    static const char* const labels[5] = {"Translational:", "Rotational:   ", "Vibrational:  ", "Mixing:       ",
                                          "Total:        "};
    for (int k = 0; k < 5; ++k)
        log_line("%s %10.3f     %10.3f     %10.3f    %10.3f       %10.3f\n", labels[k], th.row[k][0], th.row[k][1],
                 th.row[k][2], th.row[k][3], th.row[k][4]);
    return nm.converged;
}

// Builds the path from the output directory and name, with a buffer sized for both plus a
// separator and the terminator. The boolean result is dropped; the caller learns of problems
// through the returned Status.
Status analyze_vibrations(std::vector<double>* freqs)
{
    char path[2 * FILE_NAME_CHARS + 2];
    join_path(outdir, outname, path, sizeof path);
    Status st;
    analyze_vibrations_to(path, freqs, st);
    return st;
}
