// The calculation set-up: parameter file and atom types by the chosen force
// field, term switches, interaction lists, parameter assignment and the
// first energy.
#include "calc/setup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "base/fileio.h"
#include "base/filestate.h"
#include "base/log.h"
#include "base/status.h"
#include "calc/calc.h"
#include "calc/derived.h"
#include "calc/drivers.h"
#include "calc/fieldatoms.h"
#include "calc/minimize.h"
#include "calc/pi/pistate.h"
#include "forcefield/assign/assign.h"
#include "forcefield/assign/ewald.h"
#include "forcefield/assign/gbsaprm.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/assign/kcoord.h"
#include "forcefield/assign/kvdw.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/estimated.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/commands.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/ehbond.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/qfxtyping.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "model/qfxtypes.h"

int quietflag = 0;
int parmiss = 0;
int missing_lines = 0;

namespace {

constexpr double FAILED_TOTAL = 9999.0;

// The standard file this set-up loaded last, the clear count right after
// loading it, and the dielectric constant the file gave: while nobody has
// cleared or added to the tables since, they still hold exactly that file.
struct LoadedFile {
    int ff = 0;
    int clears = -1;
    double dielectric = 1.0;
};
LoadedFile loaded;

// Puts the standard parameter file of ff into the tables, unless they hold
// it untouched from this set-up's last load. 0 when the file is refused or
// names another force field; the reader's messages and this one are in st.
int load_standard_file(int ff, Status& st)
{
    if (addconst == 0 && loaded.ff == ff && loaded.clears == param_clears && ffchoice.ffparm == ff) {
        if (ffchoice.dielc_user == 0)
            ffchoice.dielectric = loaded.dielectric;
        return 1;
    }
    loaded = LoadedFile{};
    const char* name = standard_parameter_file(ff);
    if (name == nullptr || replace_parameters(name, st) == 0)
        return 0;
    if (ffchoice.ffparm != ff) {
        char msg[300];
        std::snprintf(msg, sizeof msg, "The parameter file %s is not a parameter file of this force field.", name);
        st.fail_outcome(msg, "Error");
        return 0;
    }
    loaded.ff = ff;
    loaded.clears = param_clears;
    loaded.dielectric = ffchoice.dielectric;
    return 1;
}

// The typing of a force field with a column of its own: every atom gets a
// type when any atom has none in that column.
void type_if_untyped(int ff, Status& st)
{
    if (structure_untyped(ff))
        st.take(type_atoms());
}

// Lone pairs go for the force fields without them; a structure that has
// none is left as it is (the removal renumbers the whole table).
void remove_any_lone_pairs()
{
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type_qfx == LONE_PAIR && atoms[i].type != 0) {
            strip_for_field([] { remove_lone_pairs(1); });
            return;
        }
}

// The messages of s with each text and caption kept once, in order of first
// appearance; failure and closing words as s has them.
Status said_once(const Status& s)
{
    Status out;
    std::vector<const StatusMessage*> kept;
    for (const StatusMessage& m : s.messages()) {
        bool seen = false;
        for (const StatusMessage* k : kept)
            seen = seen || (k->text == m.text && k->caption == m.caption);
        if (seen)
            continue;
        kept.push_back(&m);
        if (m.outcome)
            out.warn_outcome(m.text, m.caption);
        else
            out.warn(m.text, m.caption);
    }
    if (!s.ok())
        out.fail();
    return out;
}

int all_typed()
{
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type == 0)
            return 0;
    return 1;
}

const char* field_name(int ff)
{
    switch (ff) {
    case FF_QFX: return "QFX";
    case FF_MM3: return "MM3";
    case FF_MMFF94: return "MMFF94";
    case FF_AMBER: return "AMBER";
    case FF_OPLSAA: return "OPLS-AA";
    case FF_OPLSUA: return "OPLS-UA";
    default: return "This force field";
    }
}

// "Fe 1", "Ni 1, Ni 2" and "..." after the fourth.
std::string atom_names(const std::vector<int>& list)
{
    std::string out;
    for (size_t k = 0; k < list.size() && k < 4; ++k) {
        const Atom& a = atoms[list[k]];
        out += (k > 0 ? ", " : "") + std::string(a.atnum > 0 ? element_symbol(a.atnum - 1) : "Lp") + " " +
               std::to_string(list[k]);
    }
    if (list.size() > 4)
        out += ", ...";
    return out;
}

// "+1", "-1", "0", and "-0.5" for a sum with a fraction.
std::string signed_charge(double q)
{
    const long n = std::lround(q);
    if (std::fabs(q - static_cast<double>(n)) < 0.05)
        return (n > 0 ? "+" : "") + std::to_string(n);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.1f", q);
    return buf;
}

// "N 6 (drawn -1)" for each atom of list, "..." after the fourth.
std::string drawn_charges(const std::vector<int>& list)
{
    std::string out;
    for (std::size_t k = 0; k < list.size() && k < 4; ++k) {
        const Atom& a = atoms[list[k]];
        out += (k > 0 ? ", " : "") + std::string(a.atnum > 0 ? element_symbol(a.atnum - 1) : "Lp") + " " +
               std::to_string(list[k]) + " (drawn " + signed_charge(a.fcharge) + ")";
    }
    if (list.size() > 4)
        out += ", ...";
    return out;
}

// The connected pieces of the structure (every bond, coordination too),
// each a list of atom numbers in rising order.
std::vector<std::vector<int>> fragments()
{
    std::vector<int> piece(static_cast<std::size_t>(natom) + 1, -1);
    std::vector<std::vector<int>> out;
    for (int i = 1; i <= natom; ++i) {
        if (piece[static_cast<std::size_t>(i)] >= 0)
            continue;
        const int id = static_cast<int>(out.size());
        std::vector<int> members{i}, stack{i};
        piece[static_cast<std::size_t>(i)] = id;
        while (!stack.empty()) {
            const int a = stack.back();
            stack.pop_back();
            for (int s = 0; s < MAXIAT; ++s) {
                const int b = atoms[a].iat[s];
                if (b < 1 || b > natom || piece[static_cast<std::size_t>(b)] >= 0)
                    continue;
                piece[static_cast<std::size_t>(b)] = id;
                members.push_back(b);
                stack.push_back(b);
            }
        }
        std::sort(members.begin(), members.end());
        out.push_back(std::move(members));
    }
    return out;
}

// QFX, MM2-Test and MM3 charge atoms by their types. A charge drawn on an
// atom whose type carries none (a sydnone's ring N-, a furoxan's N-oxide O-
// typed as MM3's amine oxide oxygen, an ion the field has no charged type
// for) would otherwise vanish without a word and leave a neutral molecule
// charged. A charge-separated group the types carry as a neutral one (a
// nitro group, an N-oxide whose pair is carried, a zwitterion) loses
// nothing: what counts is each molecule's net charge. Where a molecule's
// charges do not add up to its drawn charge and an atom's drawn charge is
// not carried, those atoms are named with both sums. A charge drawn on a pi
// atom is the pi calculation's to carry, made after this: a molecule with
// one is not judged here.
void warn_lost_charges(Status& st, const char* field)
{
    // Bond dipole charges add up to nothing within rounding; a half charge
    // lost is far beyond it.
    constexpr double SAME = 0.05;
    std::vector<int> lost;
    std::string sums;   // per molecule that does not add up
    int pieces = 0;
    const std::vector<std::vector<int>> parts = fragments();
    for (const std::vector<int>& part : parts) {
        double q = 0.0, f = 0.0;
        bool pi_charge = false;
        for (int i : part) {
            q += atoms[i].charge;
            f += atoms[i].fcharge;
            pi_charge = pi_charge || ((atoms[i].flags & AF_PI) != 0 && atoms[i].fcharge != 0.0f);
        }
        if (pi_charge || std::fabs(q - f) < SAME)
            continue;
        // Atoms whose whole drawn charge is gone come first: a nitro
        // oxygen carrying half of its -1 beside them is not the cause.
        std::vector<int> here;
        for (int i : part)
            if (atoms[i].fcharge != 0.0f && std::fabs(atoms[i].charge - atoms[i].fcharge) >= 0.95)
                here.push_back(i);
        for (int i : part) {
            const double d = std::fabs(atoms[i].charge - atoms[i].fcharge);
            if (atoms[i].fcharge != 0.0f && d >= 0.5 && d < 0.95)
                here.push_back(i);
        }
        // A charge the types give where none is drawn (a halogen without a
        // bond is a halide ion) is the field's own reading, not a loss.
        if (here.empty())
            continue;
        lost.insert(lost.end(), here.begin(), here.end());
        if (++pieces <= 3) {
            const int first = here.front();
            const Atom& a = atoms[first];
            sums += std::string(pieces > 1 ? "; " : "") + "the charges of the molecule holding " +
                    (a.atnum > 0 ? element_symbol(a.atnum - 1) : "Lp") + " " + std::to_string(first) +
                    " add up to " + signed_charge(q) + " where it is drawn with " + signed_charge(f);
        } else if (pieces == 4) {
            sums += "; ...";
        }
        if (parts.size() == 1)
            sums = "its charges add up to " + signed_charge(q) + " where the structure is drawn with " +
                   signed_charge(f);
    }
    if (pieces == 0)
        return;
    st.warn(std::string(field) + " has no charged atom type for " + drawn_charges(lost) + ": " + sums +
                ", and the electrostatic energy leaves the difference out.",
            "Charges");
}

// The line said after "Error setting atom types in FField: ...": which atoms
// the force field has no type for, and which of QFX, MM3 and MMFF94 type
// them all (the typing fills every field's column at once).
std::string untyped_explanation(int ff)
{
    std::vector<int> untyped;
    bool qfx = true, mm3 = true, mmff = true;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type == 0 && atoms[i].atnum != 0) {
            untyped.push_back(i);
            qfx = qfx && atoms[i].type_qfx != 0;
            mm3 = mm3 && atoms[i].type_mm3 != 0;
            mmff = mmff && atoms[i].type_mmff != 0;
        }
    if (untyped.empty())
        return "";
    std::vector<std::string> others;
    if (qfx && ff != FF_QFX)
        others.push_back("QFX");
    if (mm3 && ff != FF_MM3)
        others.push_back("MM3");
    if (mmff && ff != FF_MMFF94)
        others.push_back("MMFF94");
    const bool one = untyped.size() == 1;
    std::string text = std::string(field_name(ff)) + " has no atom type for " + atom_names(untyped) + ".";
    if (!others.empty()) {
        text += " ";
        for (size_t k = 0; k < others.size(); ++k)
            text += (k == 0 ? "" : k + 1 == others.size() ? " and " : ", ") + others[k];
        text += std::string(others.size() == 1 ? " has" : " have") + " types for " + (one ? "it" : "them") +
                ": choose " + (others.size() == 1 ? "it" : "one of them") + " in the Force Field menu.";
    }
    return text;
}

// The typing's messages, the line above added to the box that names the
// first untyped atom.
Status explain_untyped(const Status& typing, int ff)
{
    const std::string why = untyped_explanation(ff);
    Status out;
    for (const StatusMessage& m : typing.messages()) {
        std::string text = m.text;
        if (!why.empty() && text.rfind("Error setting atom types in FField:", 0) == 0) {
            if (!text.empty() && text.back() != '\n')
                text += '\n';
            text += why;
        }
        if (m.outcome)
            out.warn_outcome(text, m.caption);
        else
            out.warn(text, m.caption);
    }
    if (!typing.ok())
        out.fail();
    return out;
}

// MM3 and MMFF94 hold metals only as free ions: their files have van der
// Waals rows (and MMFF94 charges) for a few metal ions and no row for a
// metal's bonds, angles or coordination (the coordination term of the set-up
// is QFX's, made for QFX's own radii and lone pairs: under MMFF94 it draws
// ferrocene's iron through its rings without bound). A metal bonded or
// coordinated to other atoms, or one the file has no row for, is beyond
// them; QFX, with its metal types and metal-bond rules, sets them up. Each
// such atom is named in voran.err; the result is the line the box adds,
// empty when the structure holds no such metal.
std::string metals_beyond_field(FILE* errfile)
{
    const int ff = ffchoice.ffparm;
    if (ff != FF_MM3 && ff != FF_MMFF94)
        return "";
    std::vector<int> beyond;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        if (a.type_qfx < METAL_TYPE)
            continue;
        int partners = 0;
        for (int k = 0; k < MAXIAT; ++k)
            partners += a.iat[k] != 0 ? 1 : 0;
        const bool row = a.type > 0 && a.type < MAXPRMTYPE && atomprm[a.type].type == a.type;
        if (partners == 0 && row)
            continue;
        beyond.push_back(i);
        if (partners > 0)
            std::fprintf(errfile, "No %s parameters for metal atom %d (%s) bonded or coordinated to %d atoms\n",
                         field_name(ff), i, element_symbol(a.atnum - 1), partners);
        else
            std::fprintf(errfile, "No %s parameters for metal atom %d (%s)\n", field_name(ff), i,
                         element_symbol(a.atnum - 1));
    }
    if (beyond.empty())
        return "";
    const bool one = beyond.size() == 1;
    return std::string(field_name(ff)) + " has no parameters for the metal atom" + (one ? " " : "s ") +
           atom_names(beyond) + (one ? " and its bonds" : " and their bonds") +
           ": it holds metals only as free ions. QFX covers " + (one ? "it" : "them") +
           ": choose Force Field > QFX.";
}

// Parameter file, types and term switches by ffsel. 0 when the structure
// cannot be calculated; why is in st (the reader's and the typing's
// messages among them).
int load_parameters_and_type(Status& st)
{
    const int ff = ffchoice.ffsel;
    // What an earlier field took out (united atoms' hydrogens, lone pairs)
    // is back before this field takes what it cannot use.
    restore_field_atoms();
    switch (ff) {
    case FF_MM3:
    case FF_MMFF94:
    case FF_AMBER:
    case FF_OPLSAA:
        ffchoice.fftyped = ff;
        if (ff == FF_OPLSAA) {
            clear_hbond_marks();
            clear_pi_marks();
        }
        if (!load_standard_file(ff, st))
            return 0;
        if (ff == FF_MM3)
            ffchoice.elecmode = ELEC_DPDP;
        set_ffterms();
        {
            // The typing activates the column it fills and the set-up
            // activates it again: what both say is said once.
            Status typing;
            type_if_untyped(ff, typing);
            typing.take(FField(ff));
            st.take(explain_untyped(said_once(typing), ff));
        }
        if (!all_typed())
            return 0;
        if (ff == FF_AMBER)
            strip_for_field([] { remove_lone_pairs(2); });
        else
            remove_any_lone_pairs();
        break;
    case FF_OPLSUA:
        clear_hbond_marks();
        clear_pi_marks();
        st.take(type_qfx_atoms());
        if (!load_standard_file(ff, st))
            return 0;
        set_ffterms();
        type_if_untyped(ff, st);
        st.take(FField(ff));
        if (!all_typed())
            return 0;
        strip_for_field([] { remove_lone_pairs(0); });
        break;
    case FF_MM2TEST:
        ffchoice.fftyped = FF_QFX;
        if (!load_standard_file(ff, st))
            return 0;
        set_ffterms();
        st.take(FField(FF_QFX));
        if (!all_typed())
            return 0;
        remove_any_lone_pairs();
        break;
    default:
        // QFX reuses its tables while they are the ones in memory.
        if (ffchoice.ffparm != FF_QFX) {
            ffchoice.fftyped = FF_QFX;
            if (!load_standard_file(FF_QFX, st))
                return 0;
            st.take(type_atoms());
        } else {
            type_if_untyped(FF_QFX, st);
        }
        set_ffterms();
        st.take(FField(FF_QFX));
        if (!all_typed())
            return 0;
        break;
    }
    rebuild_bond_list();
    if (addconst) {
        st.take(read_added_constants());
        loaded = LoadedFile{};   // the tables are no longer the plain file
    }
    return 1;
}

// Work arrays, interaction lists, 1-3/1-4 partners and rings. 0 when a list
// would pass its capacity or the periodic box cannot be used; why is in st.
int build_interaction_lists(Status& st)
{
    // A periodic box holding molecules gets its lattice and wrapped
    // molecules here, before the arrays are sized; a box that cannot be
    // used stops the set-up (why is in st).
    if (pbcbox.nmol > 0) {
        if (setup_lattice(st) == 0) {
            energies.total = FAILED_TOTAL;
            return 0;
        }
        wrap_molecules();
    }
    alloc_calc_arrays();
    if (build_ff_bonds(st) == 0 || get_angles(st) == 0 || torsion_setup(st) == 0 || build_coord_bonds(st) == 0)
        return 0;
    ffterms.use_hicoord = angles.nhicoord > 0 ? 1 : 0;
    // The hydrogen-bond term runs only with a polar hydrogen and a lone pair.
    if (ffterms.use_hbond)
        mark_hbond_donors();
    build_13_14_lists();
    ring_setup(st);
    set_all_active();
    // The pi system is set up here; it decides use_pi.
    setup_pi_system(st);
    return 1;
}

// Parameter assignment in its fixed order. 0 on the failure path, its
// message in st; a warning for the user also goes to st.
int assign_parameters(Status& st)
{
    parmiss = 0;
    missing_lines = 0;
    estimated_lines = 0;
    // voran.err: written only when a parameter is missing, else removed.
    PendingFile err(workdir, "voran.err");
    FILE* errfile = err.stream();
    if (errfile == nullptr) {
        st.fail_outcome("Cannot create voran.err in the work folder, so the calculation cannot run.", "Error");
        energies.total = FAILED_TOTAL;
        return 0;
    }
    const std::string metals = metals_beyond_field(errfile);
    if (!metals.empty())
        parmiss = 1;
    if (assign_bonded_params(errfile, st) == 0)
        parmiss = 1;
    if (parmiss == 0) {
        const FFTerms& t = ffterms;
        if (t.use_imptor)
            kimptors(st);
        if (t.use_hbond)
            hbond_setup(st);
        if (t.use_coord)
            kcoord();
        if (t.use_buck || t.use_mmffvdw || t.use_lj)
            kvdw();
        // Charges for the charge terms (external charges are kept as
        // read); the Gasteiger charges when chosen, in place of the force
        // field's own; bond dipoles for the dipole terms, whose ions take
        // their charges here too, in a box or not.
        if ((t.use_charge || t.use_mmffqq || t.use_ewald || t.use_dipole) && !extcharges && !gasteiger) {
            kcharge(st);
            const int ff = ffchoice.ffparm;
            if (ff == FF_QFX || ff == FF_MM3 || ff == FF_MM2TEST)
                warn_lost_charges(st, ff == FF_MM2TEST ? "MM2-Test" : field_name(ff));
        }
        if (gasteiger)
            gasteiger_charges();
        if (t.use_dipole && !gasteiger)
            kdipole();
        if (t.use_ewald && kewald(st) == 0) {
            // The box cannot be gridded; why is in st.
            err.finish(true);
            energies.total = FAILED_TOTAL;
            return 0;
        }
        if (t.use_gbsa)
            kgbsa(st);   // switches GB/SA off, with its warning, when an atom has no radius
        // The pi parameters and the first pi calculation follow when use_pi is on.
        if (ffterms.use_pi)
            start_pi_calculation();
    }
    if (parmiss) {
        err.finish(true);
        // The message names the rows that are missing, as voran.err does.
        const std::string rows = missing_rows_summary(err_file_text(), !metals.empty());
        st.fail_outcome(std::string("Parameters missing. See voran.err for information") +
                            (rows.empty() ? "" : "\n" + rows) + (metals.empty() ? "" : "\n" + metals),
                        "Error");
        energies.total = FAILED_TOTAL;
        return 0;
    }
    err.finish(false);
    if (err.written() > 0) {
        missing_lines = err.lines();
        if (missing_lines <= estimated_lines) {
            // Only estimated parameters, each named in voran.err: said in the
            // Output window, no warning.
            log_line("\nEstimated parameters are used (%d lines in voran.err).\n", missing_lines);
        } else if (!quietflag) {
            log_line("\nSome parameters are missing (%d lines in voran.err); the calculation uses what it has.\n",
                     missing_lines);
            st.warn_outcome("Some parameters are missing. See voran.err for information", "Warning");
        }
    }
    return 1;
}

// Closer than this (Angstrom), two atoms lie on one point: no force field
// term has a direction there (a zero-length bond, a van der Waals pair at
// zero distance), so the gradient is zero and the energy means nothing.
constexpr double COINCIDENT = 0.01;
// Farther than this from the origin (Angstrom), an atom has been thrown out
// of any molecule; the structure readers take no coordinate this large.
constexpr double FAR_AWAY = 1e6;
// A bond longer than this (Angstrom) is no bond: its stretch energy (1e18
// kcal/mol at 1e8 A) swamps every other term, and the minimizers, whose
// steps are of a few angstroms, would walk the atom back for minutes.
constexpr double LONGEST_BOND = 1000.0;

// Why the geometry cannot be calculated: an atom beyond FAR_AWAY or not a
// number, a bond longer than LONGEST_BOND, or two atoms on one point; empty
// when it can. The close pairs are
// found through a grid of COINCIDENT cells, so atoms piled on one point cost
// no more than any others.
std::string geometry_fault()
{
    char msg[200];
    for (int i = 1; i <= natom; ++i) {
        const double c[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        for (double v : c)
            if (!(std::fabs(v) <= FAR_AWAY)) {
                std::snprintf(msg, sizeof msg,
                              "Atom %d lies %.3g A from the origin, beyond any molecule. The calculation failed.", i,
                              std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
                return msg;
            }
    }
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            const int j = atoms[i].iat[k];
            if (j <= i || j > natom)
                continue;
            const double ex = atoms[i].x - atoms[j].x, ey = atoms[i].y - atoms[j].y, ez = atoms[i].z - atoms[j].z;
            const double r = std::sqrt(ex * ex + ey * ey + ez * ez);
            if (r > LONGEST_BOND) {
                std::snprintf(msg, sizeof msg,
                              "The bond between atoms %d and %d is %.3g A long: an atom lies far from its "
                              "molecule. The calculation failed.",
                              i, j, r);
                return msg;
            }
        }
    struct Cell {
        long long k[3];
        int atom;
    };
    std::vector<Cell> cells(static_cast<size_t>(natom));
    for (int i = 1; i <= natom; ++i) {
        Cell& c = cells[static_cast<size_t>(i - 1)];
        c.k[0] = static_cast<long long>(std::floor(atoms[i].x / COINCIDENT));
        c.k[1] = static_cast<long long>(std::floor(atoms[i].y / COINCIDENT));
        c.k[2] = static_cast<long long>(std::floor(atoms[i].z / COINCIDENT));
        c.atom = i;
    }
    auto before = [](const Cell& a, const Cell& b) {
        return std::tie(a.k[0], a.k[1], a.k[2], a.atom) < std::tie(b.k[0], b.k[1], b.k[2], b.atom);
    };
    std::sort(cells.begin(), cells.end(), before);
    // The nearest partner j > i of atom i in its own and the neighbouring cells.
    auto partner = [&](const Cell& c, double* r) {
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    const Cell lo{{c.k[0] + dx, c.k[1] + dy, c.k[2] + dz}, 0};
                    for (auto it = std::lower_bound(cells.begin(), cells.end(), lo, before);
                         it != cells.end() && it->k[0] == lo.k[0] && it->k[1] == lo.k[1] && it->k[2] == lo.k[2];
                         ++it) {
                        const int i = c.atom, j = it->atom;
                        if (j <= i)
                            continue;
                        const double ex = atoms[i].x - atoms[j].x, ey = atoms[i].y - atoms[j].y,
                                     ez = atoms[i].z - atoms[j].z;
                        *r = std::sqrt(ex * ex + ey * ey + ez * ez);
                        if (*r < COINCIDENT)
                            return j;
                    }
                }
        return 0;
    };
    int first = 0, second = 0;
    double closest = 0.0;
    for (const Cell& c : cells) {
        second = partner(c, &closest);
        if (second != 0) {
            first = c.atom;
            break;
        }
    }
    if (first == 0)
        return std::string();
    std::snprintf(msg, sizeof msg,
                  "Atoms %d and %d lie on top of each other (%.3f A apart). The calculation failed.", first, second,
                  closest);
    return msg;
}

} // namespace

// The text of voran.err as written; empty when it cannot be read.
std::string err_file_text()
{
    char path[600];
    join_path(workdir, "voran.err", path, sizeof path);
    FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return std::string();
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f) != nullptr)
        text += buf;
    std::fclose(f);
    return text;
}

int structure_untyped(int ffcode)
{
    const int column = ffcode == FF_MM2TEST ? FF_QFX : ffcode;
    if (natom < 1 || type_column(1, column) == nullptr)
        return 0;
    for (int i = 1; i <= natom; ++i)
        if (*type_column(i, column) == 0)
            return 1;
    return 0;
}

Status type_for_calculation()
{
    Status st;
    if (natom < 1) {
        st.fail_outcome("There is no structure to calculate.", "Error");
        return st;
    }
    if (!load_parameters_and_type(st))
        st.fail();
    return st;
}

Status setup_calculation(int first_energy)
{
    Status st;
    // A calculation starts: the notes of the last run (frequencies, an
    // unconverged minimization) are not this one's.
    derived_changed(Change::CALCULATION);
    // Until this set-up succeeds no calculation's figures are shown.
    shown_calc = ShownCalc{0, 0};
    // A set-up that stops before the parameters says nothing of missing ones.
    parmiss = 0;
    missing_lines = 0;
    estimated_lines = 0;
    // A set-up that fails leaves no energy terms of an earlier calculation
    // beside its failure mark.
    auto failed = [] {
        energies = Energies{};
        energies.total = FAILED_TOTAL;
    };
    if (natom < 1) {
        st.fail_outcome("There is no structure to calculate.", "Error");
        failed();
        return st;
    }
    const std::string fault = geometry_fault();
    if (!fault.empty()) {
        st.fail_outcome(fault, "Error");
        energies.total = FAILED_TOTAL;
        return st;
    }
    if (!load_parameters_and_type(st) || !build_interaction_lists(st)) {
        st.fail();
        failed();
        return st;
    }
    if (!assign_parameters(st)) {
        st.fail();
        failed();
        return st;
    }
    // From here the figures shown are this calculation's: no heat of
    // formation until this run gives one.
    shown_calc = ShownCalc{ffchoice.ffsel, 0};
    // A box of several molecules with Lennard-Jones terms builds its
    // neighbour list here.
    if (printlevel == 1)
        compute_energy_listing();
    else if (first_energy != 0)
        compute_energy();
    if ((printlevel == 1 || first_energy != 0) && energy_overflows(energies.total)) {
        st.fail_outcome("The energy is not a number or overflowed: atoms lie on top of each other or far apart, or a "
                "parameter is unusable. The calculation failed.",
                "Error");
        energies.total = FAILED_TOTAL;
    }
    return st;
}

void end_calculation()
{
    free_calc_arrays();
    if (pisys.npi > 0)
        free_pi_arrays();
}

Status load_calc_parameters(int ff)
{
    Status st;
    if (!load_standard_file(ff, st))
        st.fail();
    return st;
}

std::string missing_rows_summary(const std::string& errtext, bool metal_said)
{
    struct Row {
        std::string what, types;
        int n;
    };
    std::vector<Row> rows;
    std::vector<std::string> seen;   // the bond step writes its last line twice
    auto trim = [](std::string x) {
        std::string out;
        for (char c : x) {
            if (c == '\r' || c == '\n')
                continue;
            if (c == ' ' && (out.empty() || out.back() == ' '))
                continue;
            out += c;
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    };
    std::size_t pos = 0;
    while (pos < errtext.size()) {
        std::size_t end = errtext.find('\n', pos);
        if (end == std::string::npos)
            end = errtext.size();
        const std::string line = trim(errtext.substr(pos, end - pos));
        pos = end + 1;
        const std::size_t m = line.find(" missing");
        if (m == std::string::npos || line.rfind("Estimated", 0) == 0 ||
            std::find(seen.begin(), seen.end(), line) != seen.end())
            continue;
        seen.push_back(line);
        std::string types;
        std::size_t t = line.find("types:");
        if (t != std::string::npos)
            types = trim(line.substr(t + 6));
        else if ((t = line.rfind(" of type ")) != std::string::npos)
            types = trim(line.substr(t + 9));
        if (metal_said) {
            auto digit = [&](std::size_t k) { return std::isdigit(static_cast<unsigned char>(types[k])) != 0; };
            bool metal = false;
            for (std::size_t k = 0; k < types.size() && !metal; ++k)
                if (digit(k) && (k == 0 || !digit(k - 1)))
                    metal = std::atoi(types.c_str() + k) >= 300;
            if (metal)
                continue;
        }
        // What is missing, with the words that qualify the bond ("for
        // cyclopropane bond 6 - 7" gives "cyclopropane").
        std::string what = line.substr(0, m);
        if (line.compare(m, 13, " missing for ") == 0) {
            std::vector<std::string> words;
            std::size_t w = m + 13;
            while (w < line.size() && !std::isdigit(static_cast<unsigned char>(line[w]))) {
                const std::size_t e = std::min(line.find(' ', w), line.size());
                words.push_back(line.substr(w, e - w));
                w = e + 1;
            }
            if (!words.empty())
                words.pop_back();   // the noun: bond, angle
            for (const std::string& q : words)
                what += " " + q;
        }
        auto same = [&](const Row& r) { return r.what == what && r.types == types; };
        auto it = std::find_if(rows.begin(), rows.end(), same);
        if (it != rows.end())
            ++it->n;
        else
            rows.push_back({what, types, 1});
    }
    constexpr std::size_t SHOWN = 8;
    std::string out;
    for (std::size_t k = 0; k < rows.size() && k < SHOWN; ++k) {
        const Row& r = rows[k];
        const char* noun = r.what.find("orsion") != std::string::npos ? "torsion"
                           : r.what.find("ngle") != std::string::npos ? "angle"
                                                                       : "bond";
        if (!out.empty())
            out += "\n";
        // "Pi bond constants missing for types 3 - 9"; a qualifier follows
        // "for": "Bond constants missing for cyclopropane types 22-22".
        const std::size_t sp = r.what.find(" constants") != std::string::npos
                                   ? r.what.find(" constants") + 10
                                   : r.what.find(" parameters") != std::string::npos ? r.what.find(" parameters") + 11
                                                                                     : r.what.size();
        const std::string head = r.what.substr(0, sp), qual = r.what.substr(sp);
        out += head + " missing";
        if (!r.types.empty() || !qual.empty())
            out += " for" + qual + (r.types.empty() ? "" : " types " + r.types);
        out += " (" + std::to_string(r.n) + " " + noun + (r.n == 1 ? ")" : "s)");
    }
    if (rows.size() > SHOWN)
        out += "\nand " + std::to_string(rows.size() - SHOWN) + " more in voran.err";
    return out;
}
