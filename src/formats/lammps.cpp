// LAMMPS data files written from an OPLS-UA set-up of the current structure,
// and LAMMPS dump frames read back. The data file is in LAMMPS "real" units
// with the styles that compute this program's OPLS-UA energy term by term:
// bond and angle harmonic, dihedral harmonic (one line per Fourier term of a
// torsion), improper cvff, pair lj/cut/coul/cut with every pair of types.
#include "formats/lammps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/filestate.h"
#include "base/status.h"
#include "calc/setup.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/ewald.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/pairloop.h"
#include "formats/record.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "ui/msgbox.h"

namespace {

constexpr int MAX_ATOM_TYPES = 100;
constexpr int MAX_BOND_TYPES = 100;
constexpr int MAX_ANGLE_TYPES = 100;
constexpr int MAX_DIHEDRAL_TYPES = 2000;
constexpr int MAX_IMPROPER_TYPES = 2000;
constexpr double PI = 3.14159265358979323846;
// The program's van der Waals pair distance is the Lennard-Jones minimum;
// LAMMPS takes sigma, where the energy crosses zero.
const double RMIN_PER_SIGMA = std::pow(2.0, 1.0 / 6.0);

// One coefficient type of a section: the atom types it joins and the
// parameters it carries. Two interactions share a type only when both agree,
// so the file never gives an interaction another one's constants.
template <int N>
struct CoeffType {
    std::array<int, N> types;
    std::vector<double> params;
};

template <int N>
int find_or_add(std::vector<CoeffType<N>>& table, const std::array<int, N>& types, const std::vector<double>& params)
{
    for (size_t k = 0; k < table.size(); ++k)
        if (table[k].types == types && table[k].params == params)
            return static_cast<int>(k) + 1;
    table.push_back({types, params});
    return static_cast<int>(table.size());
}

struct FourierTerm {
    double k;   // kcal/mol
    int d;      // +1 or -1
    int n;      // multiplicity
};

// The non-zero terms of V1..V6 (with their phase signs) as K [1 + d cos(n phi)].
std::vector<double> fourier_params(const float* v, const int* s, int nterms, double unit)
{
    std::vector<double> p;
    for (int n = 1; n <= nterms; ++n)
        if (v[n - 1] != 0.0f) {
            p.push_back(unit * static_cast<double>(v[n - 1]));
            p.push_back(s[n - 1] < 0 ? -1.0 : 1.0);
            p.push_back(n);
        }
    return p;
}

std::vector<FourierTerm> fourier_terms(const std::vector<double>& p)
{
    std::vector<FourierTerm> t;
    for (size_t k = 0; k + 2 < p.size(); k += 3)
        t.push_back({p[k], static_cast<int>(p[k + 1]), static_cast<int>(p[k + 2])});
    return t;
}

struct DataFile {
    std::vector<int> atom_types;   // active types in the order met
    std::vector<CoeffType<2>> bond_types;
    std::vector<CoeffType<3>> angle_types;
    std::vector<CoeffType<4>> dihedral_types;   // one per torsion-type quadruple and constants
    std::vector<CoeffType<4>> improper_types;
    std::vector<int> bond_type, angle_type, torsion_type, improper_type;   // per list entry, 1-based
    // LAMMPS dihedral and improper types: one per Fourier term of each type above.
    std::vector<int> first_dihedral_coeff, first_improper_coeff;
    int ndihedral_coeffs = 0, nimproper_coeffs = 0;
    long ndihedral_lines = 0, nimproper_lines = 0;
};

int atom_type_number(const DataFile& f, int i)
{
    const auto it = std::find(f.atom_types.begin(), f.atom_types.end(), atoms[i].type);
    return static_cast<int>(it - f.atom_types.begin()) + 1;
}

// The structure sits in a periodic box (its lattice): the file then holds
// that box, centred on the origin as the program keeps it.
bool periodic_box() { return pbcbox.nmol > 0 && pbcbox.a > 0.0 && pbcbox.b > 0.0 && pbcbox.c > 0.0; }

// What the set-up computes beyond the six terms a LAMMPS data file carries,
// or in forms it cannot carry; empty when the file reproduces the energy.
std::string unwritable_terms()
{
    const FFTerms& t = ffterms;
    if (t.use_strbnd || t.use_urey || t.use_angang || t.use_oop || t.use_improper || t.use_strtor || t.use_pitors ||
        t.use_buck || t.use_mmffvdw || t.use_mmffqq || t.use_dipole || t.use_hbond || t.use_coord || t.use_wilson ||
        t.use_gbsa || t.use_pi)
        return "terms other than bonds, angles, torsions, improper torsions, Lennard-Jones and charges";
    if (t.use_ewald && !periodic_box())
        return "Ewald sums of a periodic box";
    if (ffunits.bond_cubic != 0.0 || ffunits.bond_quartic != 0.0)
        return "anharmonic bond stretching";
    if (ffunits.angle_cubic != 0.0 || ffunits.angle_quartic != 0.0 || ffunits.angle_pentic != 0.0 ||
        ffunits.angle_sextic != 0.0)
        return "anharmonic angle bending";
    for (int e = 0; e < angles.nangle; ++e)
        if (angle_kind[e] != ANGLE_POLY || angles.angle_oop[e] != 0)
            return "Fourier or in-plane angle bending";
    return {};
}

// Type tables over the lists of the set-up. Empty when they fit; else the message.
std::string build_types(DataFile& f)
{
    for (int i = 1; i <= natom; ++i)
        if (std::find(f.atom_types.begin(), f.atom_types.end(), atoms[i].type) == f.atom_types.end()) {
            if (static_cast<int>(f.atom_types.size()) == MAX_ATOM_TYPES)
                return "Error too many atom types";
            f.atom_types.push_back(atoms[i].type);
        }
    const int nb = ffbonds.nffbond;
    for (int e = 0; e < nb; ++e) {
        int a = atoms[ffbonds.b[e][0]].type, b = atoms[ffbonds.b[e][1]].type;
        if (a > b)
            std::swap(a, b);
        const int t = find_or_add<2>(f.bond_types, {a, b}, {ffunits.bondunit * bond_k[e], bond_r0[e]});
        if (t > MAX_BOND_TYPES)
            return "Error too many bond types";
        f.bond_type.push_back(t);
    }
    const double angle_unit = ffunits.angleunit * (180.0 / PI) * (180.0 / PI);
    for (int e = 0; e < angles.nangle; ++e) {
        int a = atoms[angles.a[e][0]].type, c = atoms[angles.a[e][2]].type;
        if (a > c)
            std::swap(a, c);
        const int t = find_or_add<3>(f.angle_types, {a, atoms[angles.a[e][1]].type, c},
                                     {angle_unit * angle_k[e], static_cast<double>(angle_theta0[e])});
        if (t > MAX_ANGLE_TYPES)
            return "Error too many angle types";
        f.angle_type.push_back(t);
    }
    for (int e = 0; e < ntors; ++e) {
        const auto q = dihedral_type_order(atoms[torsions[e][0]].type, atoms[torsions[e][1]].type,
                                           atoms[torsions[e][2]].type, atoms[torsions[e][3]].type);
        float v[6];
        int s[6];
        for (int n = 0; n < 6; ++n) {
            v[n] = torsion_v[n][e];
            s[n] = torsion_sign[n][e];
        }
        const int t = find_or_add<4>(f.dihedral_types, q, fourier_params(v, s, 6, ffunits.torsionunit));
        if (t > MAX_DIHEDRAL_TYPES)
            return "Error too many torsion types";
        f.torsion_type.push_back(t);
    }
    for (int e = 0; e < impropers.nimptor; ++e) {
        const auto& r = impropers.t[e];
        float v[3];
        int s[3];
        for (int n = 0; n < 3; ++n) {
            v[n] = impropers.v[e][n];
            s[n] = static_cast<int>(impropers.v[e][n + 3]);
        }
        const int t = find_or_add<4>(f.improper_types,
                                     {atoms[r[1]].type, atoms[r[0]].type, atoms[r[2]].type, atoms[r[3]].type},
                                     fourier_params(v, s, 3, ffunits.torsionunit));
        if (t > MAX_IMPROPER_TYPES)
            return "Error too many improper types";
        f.improper_type.push_back(t);
    }
    // A torsion type with no term at all still gets one LAMMPS type (K 0),
    // so that the torsion stays listed.
    auto number_terms = [](const auto& types, std::vector<int>& first, int& ncoeffs) {
        for (const auto& t : types) {
            first.push_back(ncoeffs + 1);
            ncoeffs += std::max<int>(1, static_cast<int>(t.params.size() / 3));
        }
    };
    number_terms(f.dihedral_types, f.first_dihedral_coeff, f.ndihedral_coeffs);
    number_terms(f.improper_types, f.first_improper_coeff, f.nimproper_coeffs);
    auto lines = [](const auto& types, const std::vector<int>& per_entry) {
        long n = 0;
        for (int t : per_entry)
            n += std::max<long>(1, static_cast<long>(types[t - 1].params.size() / 3));
        return n;
    };
    f.ndihedral_lines = lines(f.dihedral_types, f.torsion_type);
    f.nimproper_lines = lines(f.improper_types, f.improper_type);
    return {};
}

void write_fourier_coeffs(FILE* out, const char* heading, const auto& types, const std::vector<int>& first)
{
    std::fprintf(out, "\n%s\n\n", heading);
    for (size_t t = 0; t < types.size(); ++t) {
        std::vector<FourierTerm> terms = fourier_terms(types[t].params);
        if (terms.empty())
            terms.push_back({0.0, 1, 3});
        for (size_t k = 0; k < terms.size(); ++k)
            std::fprintf(out, " %d  %.9f  %d  %d\n", first[t] + static_cast<int>(k), terms[k].k, terms[k].d, terms[k].n);
    }
}

// The lines of one torsion or improper: one per Fourier term of its type.
void write_fourier_lines(FILE* out, long& line, int type, const auto& types, const std::vector<int>& first,
                         const int at[4])
{
    const int nterm = std::max<int>(1, static_cast<int>(types[type - 1].params.size() / 3));
    for (int k = 0; k < nterm; ++k)
        std::fprintf(out, "%ld  %d     %d  %d  %d  %d\n", ++line, first[type - 1] + k, at[0], at[1], at[2], at[3]);
}

// Molecule id of every atom (index 1..natom): the atoms joined by the bonds
// of the file share one, numbered 1, 2, ... in the order of each
// molecule's first atom.
std::vector<int> molecule_ids()
{
    std::vector<int> up(static_cast<size_t>(natom) + 1);
    for (int i = 0; i <= natom; ++i)
        up[static_cast<size_t>(i)] = i;
    auto root = [&](int i) {
        while (up[static_cast<size_t>(i)] != i)
            i = up[static_cast<size_t>(i)] = up[static_cast<size_t>(up[static_cast<size_t>(i)])];
        return i;
    };
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        const int a = root(ffbonds.b[e][0]), b = root(ffbonds.b[e][1]);
        if (a != b)
            up[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }
    std::vector<int> id(static_cast<size_t>(natom) + 1, 0), of_root(static_cast<size_t>(natom) + 1, 0);
    int next = 0;
    for (int i = 1; i <= natom; ++i) {
        int& m = of_root[static_cast<size_t>(root(i))];
        if (m == 0)
            m = ++next;
        id[static_cast<size_t>(i)] = m;
    }
    return id;
}

bool write_data_file(const DataFile& f)
{
    SaveFile file = open_new_output_file("LAMMPS Data File");
    if (!file)
        return false;
    FILE* out = file.get();
    const double vdw14 = ffunits.vdw14scale != 0.0 ? 1.0 / ffunits.vdw14scale : 1.0;
    const double dielectric = ffchoice.dielectric > 0.0 ? ffchoice.dielectric : 1.0;
    const bool periodic = periodic_box();
    if (periodic && ffterms.use_ewald)
        std::fprintf(out,
                     "Lammps Description (units real; atom_style full; boundary p p p; "
                     "pair_style lj/cut/coul/long %.1f %.1f; kspace_style ewald 1e-8; kspace_modify gewald %.9f; "
                     "bond_style harmonic; angle_style harmonic; dihedral_style harmonic; "
                     "improper_style cvff; special_bonds lj 0 0 %g coul 0 0 %g; dielectric %g)\n\n",
                     VDWCUT, ewald.cut, ewald.alpha, vdw14, charge14_factor(), dielectric);
    else
        std::fprintf(out,
                     "Lammps Description (units real; atom_style full;%s pair_style lj/cut/coul/cut %.1f %.1f; "
                     "bond_style harmonic; angle_style harmonic; dihedral_style harmonic; "
                     "improper_style cvff; special_bonds lj 0 0 %g coul 0 0 %g; dielectric %g)\n\n",
                     periodic ? " boundary p p p;" : "", VDWCUT, QQCUT, vdw14, charge14_factor(), dielectric);
    std::fprintf(out, "     %d atoms\n", natom);
    std::fprintf(out, "     %d bonds\n", ffbonds.nffbond);
    std::fprintf(out, "     %d angles\n", angles.nangle);
    std::fprintf(out, "     %ld dihedrals\n", f.ndihedral_lines);
    std::fprintf(out, "     %ld impropers\n\n", f.nimproper_lines);
    std::fprintf(out, "     %d atom types\n", static_cast<int>(f.atom_types.size()));
    std::fprintf(out, "     %d bond types\n", static_cast<int>(f.bond_types.size()));
    std::fprintf(out, "     %d angle types\n", static_cast<int>(f.angle_types.size()));
    std::fprintf(out, "     %d dihedral types\n", f.ndihedral_coeffs);
    std::fprintf(out, "     %d improper types\n\n", f.nimproper_coeffs);

    // The box: the periodic box when the structure has one, else the
    // structure's extent widened by 5 Angstrom on each side.
    double lo[3] = {10000.0, 10000.0, 10000.0}, hi[3] = {-10000.0, -10000.0, -10000.0};
    if (periodic) {
        const double edge[3] = {pbcbox.a, pbcbox.b, pbcbox.c};
        for (int k = 0; k < 3; ++k) {
            lo[k] = -0.5 * edge[k];
            hi[k] = 0.5 * edge[k];
        }
    }
    for (int i = 1; i <= natom && !periodic; ++i) {
        const double x[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], x[k] - 5.0);
            hi[k] = std::max(hi[k], x[k] + 5.0);
        }
    }
    std::fprintf(out, " %f  %f  xlo xhi\n", lo[0], hi[0]);
    std::fprintf(out, " %f  %f  ylo yhi\n", lo[1], hi[1]);
    std::fprintf(out, " %f  %f  zlo zhi\n", lo[2], hi[2]);

    std::fprintf(out, "\n\nMasses\n\n");
    for (size_t k = 0; k < f.atom_types.size(); ++k)
        std::fprintf(out, " %d %f\n", static_cast<int>(k) + 1, static_cast<double>(atomprm[f.atom_types[k]].mass));
    // Every pair of types with the program's own pair values, so that no
    // mixing rule stands between the file and the energy.
    std::fprintf(out, "\nPairIJ Coeffs\n\n");
    for (size_t a = 0; a < f.atom_types.size(); ++a)
        for (size_t b = a; b < f.atom_types.size(); ++b) {
            const int ta = f.atom_types[a], tb = f.atom_types[b];
            std::fprintf(out, " %d %d %.9f %.9f\n", static_cast<int>(a) + 1, static_cast<int>(b) + 1,
                         static_cast<double>(vdwpair.eps[ta][tb]),
                         static_cast<double>(vdwpair.rad[ta][tb]) / RMIN_PER_SIGMA);
        }
    if (!f.bond_types.empty()) {
        std::fprintf(out, "\nBond Coeffs\n\n");
        for (size_t k = 0; k < f.bond_types.size(); ++k)
            std::fprintf(out, " %d %.9f %.9f\n", static_cast<int>(k) + 1, f.bond_types[k].params[0], f.bond_types[k].params[1]);
    }
    if (!f.angle_types.empty()) {
        std::fprintf(out, "\nAngle Coeffs\n\n");
        for (size_t k = 0; k < f.angle_types.size(); ++k)
            std::fprintf(out, "%d %.9f %.9f\n", static_cast<int>(k) + 1, f.angle_types[k].params[0], f.angle_types[k].params[1]);
    }
    if (f.ndihedral_coeffs > 0)
        write_fourier_coeffs(out, "Dihedral Coeffs", f.dihedral_types, f.first_dihedral_coeff);
    if (f.nimproper_coeffs > 0)
        write_fourier_coeffs(out, "Improper Coeffs", f.improper_types, f.first_improper_coeff);

    std::fprintf(out, "\nAtoms\n\n");
    const std::vector<int> molecule = molecule_ids();
    for (int i = 1; i <= natom; ++i) {
        std::fprintf(out, " %d   %d  %d  %.8f   %.8f %.8f %.8f\n", i, molecule[static_cast<size_t>(i)],
                     atom_type_number(f, i), atoms[i].charge, atoms[i].x, atoms[i].y, atoms[i].z);
    }
    if (ffbonds.nffbond > 0) {
        std::fprintf(out, "\n\nBonds\n\n");
        for (int e = 0; e < ffbonds.nffbond; ++e)
            std::fprintf(out, "%d  %d      %d   %d\n", e + 1, f.bond_type[e], ffbonds.b[e][0], ffbonds.b[e][1]);
    }
    if (angles.nangle > 0) {
        std::fprintf(out, "\n\nAngles\n\n");
        for (int e = 0; e < angles.nangle; ++e)
            std::fprintf(out, "%d  %d      %d   %d   %d\n", e + 1, f.angle_type[e], angles.a[e][0], angles.a[e][1],
                         angles.a[e][2]);
    }
    if (f.ndihedral_lines > 0) {
        std::fprintf(out, "\n\nDihedrals\n\n");
        long line = 0;
        for (int e = 0; e < ntors; ++e) {
            const int at[4] = {torsions[e][0], torsions[e][1], torsions[e][2], torsions[e][3]};
            write_fourier_lines(out, line, f.torsion_type[e], f.dihedral_types, f.first_dihedral_coeff, at);
        }
    }
    if (f.nimproper_lines > 0) {
        std::fprintf(out, "\n\nImpropers\n\n");
        long line = 0;
        for (int e = 0; e < impropers.nimptor; ++e) {
            const auto& r = impropers.t[e];
            // The improper torsion's dihedral: outer 1, centre, outer 2, outer 3.
            const int at[4] = {r[1], r[0], r[2], r[3]};
            write_fourier_lines(out, line, f.improper_type[e], f.improper_types, f.first_improper_coeff, at);
        }
    }
    return file.commit();
}

} // namespace

std::array<int, 4> dihedral_type_order(int a, int b, int c, int d)
{
    const bool reverse = b > c || (b == c && a > d);
    return reverse ? std::array<int, 4>{d, c, b, a} : std::array<int, 4>{a, b, c, d};
}

namespace {

int write_from_setup()
{
    const Status st = setup_calculation();
    show_status(st);
    if (!st.ok()) {
        show_error("Error setting up force field in write_lammps", "Error");
        end_calculation();
        return 0;
    }
    DataFile f;
    std::string problem = unwritable_terms();
    if (!problem.empty())
        problem = "A LAMMPS data file cannot hold the " + problem + " of this calculation; nothing was written.";
    else
        problem = build_types(f);
    if (!problem.empty()) {
        show_error(problem.c_str(), "Error");
        end_calculation();
        return 0;
    }
    const bool written = write_data_file(f);
    end_calculation();
    return written ? 1 : 0;
}

} // namespace

int write_lammps()
{
    // The menu's choice and the parameter tables in memory are the user's:
    // the OPLS-UA set-up of the file does not outlive the save.
    const FFChoice chosen = ffchoice;
    ffchoice.ffsel = FF_OPLSUA;
    const int written = write_from_setup();
    int loaded = ffchoice.ffparm;
    if (chosen.ffparm != 0 && chosen.ffparm != loaded && load_calc_parameters(chosen.ffparm).ok())
        loaded = chosen.ffparm;
    ffchoice = chosen;
    ffchoice.ffparm = loaded;   // the tables say which file they hold
    return written;
}

// ---------------------------------------------------------------------------
// Dump frames

namespace {

const char* const DUMP_CAPTION = "LAMMPS Dump File";

int refuse_frame(const LineSource& src, const char* what)
{
    report_refused(DUMP_CAPTION, {src.overlong() ? "A line is longer than 1000 characters" : what, src.lineno()});
    return 0;
}

// Element of a dump atom from its mass: the united-atom CH, CH2 and CH3 are
// carbon, anything else the element of that average mass.
bool element_of_mass(double mass, std::string* symbol)
{
    for (double m : {14.027, 13.019, 15.035})
        if (std::fabs(mass - m) < 0.03) {
            *symbol = "C";
            return true;
        }
    int atnum = 0, deftype = 0;
    char sym[8] = "";
    element_by_mass(mass, &atnum, &deftype, sym, sizeof sym);
    if (atnum <= 0 || deftype == 0)
        return false;
    *symbol = sym;
    return true;
}

// The periodic box of a frame read whole: its edges, one molecule per
// connected piece (numbered from 0 in the order of their first atoms) and
// the density of what it holds.
void keep_dump_box(double a, double b, double c)
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].molnum = -1;
    int nmol = 0;
    double mass = 0.0;
    std::vector<int> stack;
    for (int i = 1; i <= natom; ++i) {
        mass += atoms[i].atnum > 0 ? element_mass(atoms[i].atnum - 1) : 0.0;
        if (atoms[i].molnum >= 0)
            continue;
        atoms[i].molnum = nmol;
        stack.assign(1, i);
        while (!stack.empty()) {
            const int j = stack.back();
            stack.pop_back();
            for (int k = 0; k < MAXIAT; ++k) {
                const int m = atoms[j].iat[k];
                if (m > 0 && m <= natom && atoms[m].molnum < 0) {
                    atoms[m].molnum = nmol;
                    stack.push_back(m);
                }
            }
        }
        ++nmol;
    }
    pbcbox.nmol = nmol;
    pbcbox.a = a;
    pbcbox.b = b;
    pbcbox.c = c;
    // g/cm^3 from atomic mass units per cubic Angstrom.
    pbcbox.density = mass * 1.66053906660 / (a * b * c);
}

int column_of(const std::vector<std::string>& w, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        for (size_t k = 2; k < w.size(); ++k)
            if (w[k] == name)
                return static_cast<int>(k) - 2;
    return -1;
}

} // namespace

namespace {

// The dump stream: the file stays open between frames read one after
// another, so that playing a long trajectory reads it once.
struct DumpStream {
    FilePtr file;
    std::unique_ptr<LineSource> src;
    std::string name;   // indir and inname it was opened from
    int frame = 0;      // frames read from it so far
    bool at_heading = false;   // the line read last is the next frame's heading
};
DumpStream dump;

std::string input_name() { return std::string(indir) + '\n' + inname; }

void close_dump()
{
    dump.src.reset();
    dump.file.reset();
    dump.name.clear();
    dump.frame = 0;
    dump.at_heading = false;
}

bool open_dump()
{
    close_dump();
    FilePtr file = open_input_file(DUMP_CAPTION);
    if (!file)
        return false;
    dump.file = std::move(file);
    dump.src = std::make_unique<LineSource>(dump.file.get());
    dump.name = input_name();
    return true;
}

int read_frame(LineSource& src, int n, int headings, int merge, bool* at_heading);

// Frame n of the open stream, which has read dump.frame frames; the stream
// is closed when the frame cannot be read.
int read_stream_frame(int n, int merge)
{
    const int ok = read_frame(*dump.src, n, n - dump.frame, merge, &dump.at_heading);
    if (ok)
        dump.frame = n;
    else
        close_dump();
    return ok;
}

} // namespace

int read_lammps_frame(int mode)
{
    if (mode < 0)
        return open_dump() ? 1 : 0;
    if (mode > 0) {
        close_dump();
        return 1;
    }
    if (!dump.src) {
        show_error("Error in Read Lammp", "Error");
        return 0;
    }
    return read_stream_frame(dump.frame + 1, 0);
}

int read_lammp(int n, int merge)
{
    if (n < 1) {
        show_error("The file holds no frame 0", DUMP_CAPTION);
        return 0;
    }
    // A later frame of the file the stream holds is read on from where it
    // stands; any other frame from the start of the file.
    if (!dump.src || dump.name != input_name() || n <= dump.frame) {
        if (!open_dump())
            return 0;
    }
    return read_stream_frame(n, merge);
}

namespace {

// Reads on through `headings` frame headings (the last one is frame n's)
// and the frame that follows. *at_heading says, on entry, that the line read
// last is already a frame heading, and on return that the line after the
// frame is one.
int read_frame(LineSource& src, int n, int headings, int merge, bool* at_heading)
{
    auto second_word_is = [&](const char* word) {
        const std::vector<std::string> w = split_words(src.text());
        return w.size() >= 2 && w[1] == word;
    };
    // The heading of frame n.
    int frames = *at_heading && headings > 0 ? 1 : 0;
    *at_heading = false;
    while (frames < headings && src.next())
        if (second_word_is("TIMESTEP"))
            ++frames;
    if (frames < headings) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "The file holds no frame %d", n);
        return refuse_frame(src, msg);
    }
    // Timestep, the atom-count heading and the count.
    if (!src.next() || !src.next() || !second_word_is("NUMBER") || !src.next())
        return refuse_frame(src, "The frame has no ITEM: NUMBER OF ATOMS heading");
    const std::vector<std::string> count_words = split_words(src.text());
    int count = 0;
    if (count_words.size() != 1 || !parse_int(count_words[0], 1, MAXATOM_READ, &count))
        return refuse_frame(src, "Error reading number of atoms in lammp file");
    // The atom heading: ITEM: ATOMS and its columns. The box before it is
    // kept when it is periodic on every axis and not tilted.
    std::vector<std::string> heading;
    double box_lo[3] = {0, 0, 0}, box_hi[3] = {0, 0, 0};
    double tilt[3] = {0, 0, 0};   // xy, xz, yz of a tilted box
    bool periodic = false, has_box = false;
    for (;;) {
        if (!src.next())
            return refuse_frame(src, "The frame ends before its ITEM: ATOMS heading");
        if (second_word_is("TIMESTEP"))
            return refuse_frame(src, "The frame has no ITEM: ATOMS heading");
        if (second_word_is("BOX")) {
            const std::vector<std::string> w = split_words(src.text());
            periodic = w.size() == 6 && w[3] == "pp" && w[4] == "pp" && w[5] == "pp";
            // A tilted box: "ITEM: BOX BOUNDS xy xz yz ...", each bound line
            // with its tilt factor after the bounds of the box around it.
            const bool tilted = w.size() >= 6 && w[3] == "xy" && w[4] == "xz" && w[5] == "yz";
            for (int k = 0; k < 3; ++k) {
                if (!src.next())
                    return refuse_frame(src, "The frame ends inside its ITEM: BOX BOUNDS");
                const std::vector<std::string> b = split_words(src.text());
                if (b.size() < (tilted ? 3u : 2u) || !parse_real(b[0], &box_lo[k]) || !parse_real(b[1], &box_hi[k]) ||
                    !(box_hi[k] > box_lo[k]) || (tilted && !parse_real(b[2], &tilt[k])))
                    return refuse_frame(src, "A box bound could not be read");
            }
            if (tilted) {
                // The bounds given are those of the box around the tilted
                // one: the tilted box's own edges lie inside them.
                const double xy = tilt[0], xz = tilt[1], yz = tilt[2];
                box_lo[0] -= std::min({0.0, xy, xz, xy + xz});
                box_hi[0] -= std::max({0.0, xy, xz, xy + xz});
                box_lo[1] -= std::min(0.0, yz);
                box_hi[1] -= std::max(0.0, yz);
                if (!(box_hi[0] > box_lo[0]) || !(box_hi[1] > box_lo[1]))
                    return refuse_frame(src, "A box bound could not be read");
            }
            has_box = true;
        }
        if (second_word_is("ATOMS")) {
            heading = split_words(src.text());
            break;
        }
    }
    const int cid = column_of(heading, {"id"});
    const int cmass = column_of(heading, {"mass"});
    int cx = column_of(heading, {"x", "xu"}), cy = column_of(heading, {"y", "yu"}), cz = column_of(heading, {"z", "zu"});
    // Coordinates scaled by the box (xs ys zs, or unwrapped xsu ysu zsu),
    // as LAMMPS writes by default: fractions of the box edges, made
    // Angstrom again below.
    const int sx = column_of(heading, {"xs", "xsu"}), sy = column_of(heading, {"ys", "ysu"}),
              sz = column_of(heading, {"zs", "zsu"});
    const bool scaled = cx < 0 && cy < 0 && cz < 0 && sx >= 0 && sy >= 0 && sz >= 0;
    if (scaled) {
        cx = sx;
        cy = sy;
        cz = sz;
    }
    if (cmass < 0) {
        show_error("Error = mass not found in ITEM: ATOMS line - voranex requires mass in atoms info", "Error");
        return 0;
    }
    if (cid < 0 || cx < 0 || cy < 0 || cz < 0)
        return refuse_frame(src, "The ITEM: ATOMS heading lacks the id, x, y or z column");
    if (scaled && !has_box)
        return refuse_frame(src, "The frame's coordinates are scaled by a box it does not give");
    const size_t ncol = heading.size() - 2;
    Record rec;
    rec.atoms.resize(static_cast<size_t>(count));
    std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
    for (int k = 0; k < count; ++k) {
        if (!src.next())
            return refuse_frame(src, "The frame holds fewer atom lines than its count");
        const std::vector<std::string> w = split_words(src.text());
        if (w.size() != ncol)
            return refuse_frame(src, "An atom line does not have the columns of the ITEM: ATOMS heading");
        int id = 0;
        if (!parse_int(w[static_cast<size_t>(cid)], 1, count, &id))
            return refuse_frame(src, "An atom id lies outside 1 to the atom count");
        if (seen[static_cast<size_t>(id)])
            return refuse_frame(src, "An atom id is given twice");
        seen[static_cast<size_t>(id)] = true;
        RecAtom& a = rec.atoms[static_cast<size_t>(id) - 1];
        double mass = 0.0;
        if (!parse_real(w[static_cast<size_t>(cmass)], &mass) || !parse_real(w[static_cast<size_t>(cx)], &a.x) ||
            !parse_real(w[static_cast<size_t>(cy)], &a.y) || !parse_real(w[static_cast<size_t>(cz)], &a.z))
            return refuse_frame(src, "An atom line could not be read");
        if (!element_of_mass(mass, &a.symbol))
            return refuse_frame(src, "An atom's mass names no element");
        if (scaled) {
            const double fx = a.x, fy = a.y, fz = a.z;
            a.x = box_lo[0] + fx * (box_hi[0] - box_lo[0]) + fy * tilt[0] + fz * tilt[1];
            a.y = box_lo[1] + fy * (box_hi[1] - box_lo[1]) + fz * tilt[2];
            a.z = box_lo[2] + fz * (box_hi[2] - box_lo[2]);
        }
    }
    // After the counted atom lines comes the next frame's heading, another
    // ITEM or the end: one more atom line means the count is wrong.
    while (src.next()) {
        const std::vector<std::string> w = split_words(src.text());
        if (w.empty())
            continue;
        if (w[0] != "ITEM:")
            return refuse_frame(src, "The frame holds more atom lines than its count");
        *at_heading = second_word_is("TIMESTEP");
        break;
    }
    if (src.overlong())
        return refuse_frame(src, "A line is longer than 1000 characters");
    if (periodic && !merge) {
        // The program keeps a box centred on the origin.
        for (RecAtom& a : rec.atoms) {
            a.x -= 0.5 * (box_lo[0] + box_hi[0]);
            a.y -= 0.5 * (box_lo[1] + box_hi[1]);
            a.z -= 0.5 * (box_lo[2] + box_hi[2]);
        }
    }
    if (!finish_without_bonds(rec, merge, DUMP_CAPTION))
        return 0;
    if (periodic && !merge)
        keep_dump_box(box_hi[0] - box_lo[0], box_hi[1] - box_lo[1], box_hi[2] - box_lo[2]);
    return 1;
}

} // namespace
