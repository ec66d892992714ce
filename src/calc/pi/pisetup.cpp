// Pi-system set-up: the pi atoms, bonds and torsions of the current
// structure, the atoms fixing each p orbital's plane, the separate pi
// systems, the per-atom parameters from the "piatom" table and the arrays of
// the SCF.
#include <cstdio>
#include <string>
#include <vector>

#include "base/log.h"
#include "calc/pi/pioptions.h"
#include "calc/pi/pistate.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/kbond.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"

namespace {

// Atom numbers are 1-based and index the array directly; the loops here run 1 to natom, and a 0 in
// a neighbour slot means an empty slot, not an atom.
Atom& atom(int i) { return atoms[static_cast<std::size_t>(i)]; }
bool is_pi(int i) { return (atom(i).flags & AF_PI) != 0; }

// Bonded through an uncoordinated slot of a.
bool bonded(int a, int b)
{
    // Empty neighbour slots hold 0, so zero is turned away before it can be used as an atom
    // number.
    if (a <= 0 || b <= 0 || a == b)
        return false;
    // Only a's own slots are searched, and a bond order of 9 marks the coordinated slots that do
    // not count as bonds here.
    for (int s = 0; s < MAXIAT; ++s)
        if (atom(a).iat[s] == b && atom(a).bo[s] != 9)
            return true;
    return false;
}

// The row of the "piatom" table for an atom's active type, or for its MM3
// type when MM3 is loaded; null when neither is there.
const PiAtomPrm* piatom_row(int a)
{
    const int t = atom(a).type;
    for (int r = 0; r < piatomprm.count; ++r)
        if (piatomprm.row[static_cast<std::size_t>(r)].type == t)
            return &piatomprm.row[static_cast<std::size_t>(r)];
    // Tried only once the whole table has been searched for the active type, so a row for the
    // active type wins even if an MM3 row stands earlier in the table.
    if (ffchoice.ffparm == FF_MM3)
        for (int r = 0; r < piatomprm.count; ++r)
            if (piatomprm.row[static_cast<std::size_t>(r)].type == atom(a).type_mm3)
                return &piatomprm.row[static_cast<std::size_t>(r)];
    return nullptr;
}

// Tells the user of every pi system whose table electrons sum to an odd
// number when the calculation is closed-shell: it fills orbitals in pairs,
// so one electron goes missing (or, with several systems, moves to another
// system) and the pi charges no longer match the structure's charge.
// Atoms marked as pi atoms whose type has no pi-atom row, and which are
// bonded to such a system, are named: leaving them out is the usual cause.
void warn_odd_pi_systems(const std::vector<int>& left_out, Status& st)
{
    const PiSystem& s = pisys;
    if (s.mult_used != 1)
        return;
    // The systems lie one after another in sysorder, so first is the running sum of the counts
    // before: with counts 6 and 5 the second system covers entries 6 to 10.
    int first = 0;
    for (int sys = 0; sys < s.nsys; ++sys) {
        const int m = s.syscount[static_cast<std::size_t>(sys)];
        int electrons = 0;
        // Electrons come straight from the table rows, because this runs before
        // assign_pi_parameters has filled pinel and syselec. Each row's value is cut to a whole
        // number before it is added.
        for (int k = first; k < first + m; ++k)
            if (const PiAtomPrm* r = piatom_row(s.sysorder[static_cast<std::size_t>(k)]))
                electrons += static_cast<int>(r->p[0]);
        if (electrons % 2 != 0) {
            std::string text = "The pi system of atom " + std::to_string(s.sysorder[static_cast<std::size_t>(first)]) +
                               " (" + std::to_string(m) + " pi atoms) holds " + std::to_string(electrons) +
                               " pi electrons, an odd number: the closed-shell pi calculation places them in "
                               "pairs, so its pi charges do not match the structure's charge.";
            std::string named;
            for (int a : left_out)
                for (int k = first; k < first + m; ++k)
                    if (bonded(a, s.sysorder[static_cast<std::size_t>(k)])) {
                        named += (named.empty() ? "" : ", ") + std::to_string(a) + " (type " +
                                 std::to_string(atom(a).type) + ")";
                        // Leaves only the search over the system's atoms, so a left-out atom
                        // bonded to two of them is still named once.
                        break;
                    }
            if (!named.empty())
                text += " Marked pi atoms left out for want of a pi-atom row: " + named + ".";
            st.warn(text, "Warning");
            log_line("%s\n", text.c_str());
        }
        first += m;
    }
}

void clear_all_pi_marks()
{
    for (int i = 1; i <= natom; ++i)
        atom(i).flags &= ~static_cast<uint32_t>(AF_PI);
}

// Gives every per-atom, per-pair and matrix array its size for n pi atoms and sets it to zero.
// uhfalloc must be settled before the call, since it decides whether the second-spin arrays are
// made.
void size_matrices(int n)
{
    PiSystem& s = pisys;
    for (PiMatrix* m : {&s.hcore, &s.cmo, &s.fock, &s.pmat, &s.gamma, &s.penet, &s.ptot, &s.palpha, &s.pbeta,
                        &s.startfirst, &s.startlast, &s.bofirst, &s.bolast, &s.cmoprint, &s.cmobprint, &s.densprint})
        m->resize(n);
    const std::size_t un = static_cast<std::size_t>(n);
    for (std::vector<float>* v : {&s.orbe, &s.pidens, &s.avgdens, &s.vsip, &s.zeta0, &s.zeta, &s.gdiv, &s.gfac,
                                  &s.wc2, &s.wc1, &s.wc0, &s.pinel, &s.d0, &s.d1, &s.d2, &s.dprev, &s.wext})
        v->assign(un, 0.0f);
    for (auto& h : s.hist)
        h.assign(un, 0.0f);
    s.nvalence.assign(un, 0);
    // Packed lower triangle with its diagonal: 6 atoms need 6 * 7 / 2 = 21 entries.
    const std::size_t tri = un * (un + 1) / 2;
    for (std::vector<float>* v : {&s.xcur, &s.xprev, &s.xcurb, &s.xprevb})
        v->assign(tri, 0.0f);
    // Each pair p<q once, without the diagonal: 6 atoms give 6 * 5 / 2 = 15 entries. One atom
    // gives 0.
    const std::size_t pairs = un * (un - 1) / 2;
    for (std::vector<float>* v : {&s.pairdist, &s.pairax, &s.pairay, &s.pairaz, &s.pairbx, &s.pairby, &s.pairbz})
        v->assign(pairs, 0.0f);
    if (s.uhfalloc) {
        s.fockb.resize(n);
        s.cmob.resize(n);
        s.orbeb.assign(un, 0.0f);
    }
}

// Refuses a pi system over the tables' capacity: no pi calculation.
void refuse_pi(const char* text, Status& st)
{
    st.warn(text, "Error");
    log_line("%s\n", text);
    // Resets the whole record, npi included. The second refusal comes after use_pi was set to 1,
    // so the switch has to be taken back here as well.
    free_pi_arrays();
    ffterms.use_pi = 0;
}

} // namespace

// Works in a fixed order: filter the marks, choose RHF or UHF, size the arrays, list atoms,
// planes, bonds and torsions, then split into systems and regroup the atoms. Each stage reads what
// the one before left in pisys. The bond, torsion and atom parameters are not filled here but by
// start_pi_calculation.
void setup_pi_system(Status& st)
{
    PiSystem& s = pisys;
    // Switched off first, so that every early return below leaves the force field without a pi
    // part.
    ffterms.use_pi = 0;
    const int ff = ffchoice.ffparm;
    if (ff == FF_MMFF94 || ff == FF_AMBER || ff == FF_OPLSAA)
        return;
    free_pi_arrays();
    int npi = 0;
    bool radical = false;
    std::vector<int> left_out;
    for (int i = 1; i <= natom; ++i) {
        if (!is_pi(i))
            continue;
        bool in_table = false;
        for (int r = 0; r < piatomprm.count; ++r)
            if (piatomprm.row[static_cast<std::size_t>(r)].type == atom(i).type)
                in_table = true;
        if (in_table) {
            ++npi;
            // One atom of QFX type 29 is enough to make the whole calculation unrestricted,
            // whatever the options say.
            if (atom(i).type_qfx == 29)
                radical = true;
            continue;
        }
        // Taking the mark away keeps the atom out of the later is_pi scans for atoms, bonds and
        // torsions; otherwise piatom would hold more than npi entries. The number is kept for the
        // odd-electron warning.
        atom(i).flags &= ~static_cast<uint32_t>(AF_PI);
        left_out.push_back(i);
    }
    // A single pi atom cannot form a pi bond, so its mark is removed too and the structure is
    // treated as having no pi system.
    if (npi <= 1) {
        clear_all_pi_marks();
        return;
    }
    // sysorder and sysof are fixed arrays of MAXPIATOM entries, so this test must come before
    // find_pi_systems writes to them.
    if (npi > MAXPIATOM) {
        refuse_pi("The pi system has more than 100 atoms; the calculation goes on without the pi-electron part.",
                  st);
        return;
    }
    s.npi = npi;
    s.firstcall = 1;
    s.firstconv = 1;
    ffterms.use_pi = 1;
    s.uhfalloc = 0;
    s.mult_used = 1;
    if (radical || pistuf.scf == 2) {
        s.mult_used = 2;
        // Written back to the shared options, so a radical changes the user's SCF kind to UHF as
        // well.
        pistuf.scf = 2;
        s.uhfalloc = 1;
    }
    size_matrices(npi);
    s.ncycle = 0;
    s.epi = 0.0f;
    s.pidiff = 0.0f;
    s.converged = 1;
    s.lastiter = 0;
    // A fresh level shift for every set-up, so that two calculations of one
    // structure give the same result whatever ran before.
    s.lambda = 25.0;

    // Filled in ascending atom number. The planes are worked out in this order, which is why their
    // rows have to move along when the atoms are regrouped below.
    s.piatom.clear();
    for (int i = 1; i <= natom; ++i)
        if (is_pi(i))
            s.piatom.push_back(i);
    planes(s.plane, st);

    s.npib = 0;
    for (int k = 0; k < ffbonds.nffbond; ++k) {
        const int a = ffbonds.b[static_cast<std::size_t>(k)][0], b = ffbonds.b[static_cast<std::size_t>(k)][1];
        if (is_pi(a) && is_pi(b))
            s.pibond.push_back({k, a, b});
    }
    s.npib = static_cast<int>(s.pibond.size());
    const std::size_t nb = static_cast<std::size_t>(s.npib);
    s.pib_a.assign(nb, 0);
    s.pib_b.assign(nb, 0);
    // Here -1 means no force-field bond assigned yet; assign_pi_bond_torsion_params replaces it
    // for each bond that has a table row.
    s.pib_bond.assign(nb, -1);
    for (std::vector<float>* v : {&s.pib_k1, &s.pib_l1, &s.pib_dk, &s.pib_dl, &s.pib_lexp})
        v->assign(nb, 0.0f);

    for (int t = 0; t < ntors; ++t) {
        const int b = torsions[t][1], c = torsions[t][2];
        // Only the two central atoms must be pi atoms; the outer ones may be anything.
        if (is_pi(b) && is_pi(c))
            s.pitors.push_back({t, b});
    }
    s.ntpi = static_cast<int>(s.pitors.size());
    const std::size_t nt = static_cast<std::size_t>(s.ntpi);
    s.pit_a.assign(nt, 0);
    s.pit_b.assign(nt, 0);
    s.pit_tor.assign(nt, -1);
    s.pit_v2.assign(nt, 0.0f);

    find_pi_systems();
    if (s.nsys > MAXPISYS) {
        refuse_pi("The structure has more than 25 separate pi systems; the calculation goes on without the "
                  "pi-electron part.",
                  st);
        return;
    }
    // With several systems, piatom is put in the order of sysorder, so that position k means the
    // same atom in both and sysof can be read by position. With one system piatom stays ascending
    // and may differ from sysorder, which does no harm to sysof because every entry is 1. Example:
    // atoms 1, 2, 3, 4 with bonds 1-3 and 2-4 become 1, 3, 2, 4, and position 1 takes the plane
    // row from old position 2.
    if (s.nsys > 1) {
        std::vector<std::array<int, 4>> moved(static_cast<std::size_t>(npi) + 1, std::array<int, 4>{});
        std::vector<int> order(static_cast<std::size_t>(npi));
        for (int k = 0; k < npi; ++k) {
            const int a = s.sysorder[static_cast<std::size_t>(k)];
            int old = 0;
            // Ends without a bounds test because sysorder is built solely from members of piatom.
            while (s.piatom[static_cast<std::size_t>(old)] != a)
                ++old;
            moved[static_cast<std::size_t>(k)] = s.plane[static_cast<std::size_t>(old)];
            order[static_cast<std::size_t>(k)] = a;
        }
        s.piatom = order;
        s.plane = moved;
    }
    warn_odd_pi_systems(left_out, st);
}

// Fills one row per pi atom. Three or four neighbours define the plane by themselves; with two,
// the atom itself is the third point; with one, the third point is sought beyond that neighbour.
// Unused entries and the extra last row stay 0. An error return leaves the rows of the remaining
// atoms at 0.
void planes(std::vector<std::array<int, 4>>& plane, Status& st)
{
    const PiSystem& s = pisys;
    plane.assign(static_cast<std::size_t>(s.npi) + 1, std::array<int, 4>{});
    auto slot = [](int a, int k) { return atom(a).iat[k]; };
    for (int k = 0; k < s.npi; ++k) {
        const int a = s.piatom[static_cast<std::size_t>(k)];
        std::array<int, 4>& row = plane[static_cast<std::size_t>(k)];
        // Carbon, nitrogen and oxygen are each reduced to one type number, so all their types
        // share a branch below. Other elements keep their own type. The atom itself is not
        // changed.
        int t = atom(a).type;
        if (atom(a).atnum == 6)
            t = 2;
        else if (atom(a).atnum == 7)
            t = 9;
        else if (atom(a).atnum == 8)
            t = 7;
        int c = 0;
        // A row has four places, so neighbours beyond the fourth are ignored.
        for (int sl = 0; sl < MAXIAT && c < 4; ++sl) {
            if (atom(a).iat[sl] == 0 || atom(a).bo[sl] == 9)
                continue;
            row[static_cast<std::size_t>(c++)] = atom(a).iat[sl];
        }
        if (c == 0)
            continue;
        if (c == 2) {
            row[2] = a;
        } else if (c == 1) {
            const int b = row[0];
            row[1] = a;
            if (t == 2 || t == 3 || t == 6 || t == 8 || t == 9) {
                if (!((slot(b, 0) != 0 && slot(b, 0) != a) || (slot(b, 1) != 0 && slot(b, 1) != a))) {
                    st.warn("Error in planes 1", "Error");
                    return;
                }
                const int e = slot(b, 0) != a ? slot(b, 0) : slot(b, 1);
                // The partner b is followed to its other neighbour e, and a neighbour of e gives
                // the third point. If atom 1 is bonded only to 2, 2 to 1 and 3, and 3 to 2 and 7,
                // the row becomes 2, 1, 7.
                row[2] = slot(e, 0) != b ? slot(e, 0) : slot(e, 1);
                if (row[2] == 0) {
                    // e has b as its only neighbour: b, a and e still make
                    // a plane unless the three are in line.
                    row[2] = e;
                }
            } else if (t == 7) {
                // Here the atom comes first, then its partner, then the partner's first other
                // neighbour. For an oxygen 1 on carbon 2 that also carries 3 and 4, the row is 1,
                // 2, 3. Without another neighbour the third entry stays 0.
                row[0] = a;
                row[1] = b;
                row[2] = 0;
                for (int sl = 0; sl < MAXIAT; ++sl)
                    if (slot(b, sl) != 0 && slot(b, sl) != a) {
                        row[2] = slot(b, sl);
                        break;
                    }
            } else if (t == 4) {
                // The partner's type is used as it stands, without the reduction by element
                // applied to the atom itself.
                const int tb = atom(b).type;
                if (tb == 2 || tb == 3 || tb == 6 || tb == 8 || tb == 9) {
                    row[2] = slot(b, 0) != a ? slot(b, 0) : slot(b, 1);
                } else if (tb == 4) {
                    st.warn("Error in planes 3", "Error");
                    return;
                } else if (tb == 7) {
                    st.warn("Error in planes 4", "Error");
                    return;
                }
            } else if (t != 10) {
                // Type 10 passes with just its neighbour and itself in the row.
                st.warn("Error in planes 5", "Error");
                return;
            }
        }
    }
}

// Finds connected groups by taking the first free pi atom and adding bonded ones until none is
// left. Needs npi and piatom; writes sysorder, sysof, syscount and nsys. Since set-up passes
// ascending atoms, systems are numbered by their lowest atom.
void find_pi_systems()
{
    PiSystem& s = pisys;
    const int n = s.npi;
    s.nsys = 0;
    s.syscount.fill(0);
    s.syselec.fill(0);
    s.sysorder.fill(0);
    s.sysof.fill(0);
    if (n <= 0)
        return;
    std::vector<int> taken(static_cast<std::size_t>(n), 0);
    int filled = 0;
    int sys = 0;   // 0-based current system
    for (;;) {
        int start = -1;
        for (int k = 0; k < n; ++k)
            if (!taken[static_cast<std::size_t>(k)]) {
                start = k;
                break;
            }
        if (start < 0)
            break;
        // Tested before syscount is written, which has room for MAXPISYS systems.
        if (sys >= MAXPISYS) {
            // Over capacity: report the count; the caller refuses the system.
            s.nsys = sys + 1;
            return;
        }
        const int first = filled;
        s.sysorder[static_cast<std::size_t>(filled)] = s.piatom[static_cast<std::size_t>(start)];
        s.sysof[static_cast<std::size_t>(filled)] = sys + 1;
        ++filled;
        taken[static_cast<std::size_t>(start)] = 1;
        s.syscount[static_cast<std::size_t>(sys)] = 1;
        // Grow over bonds until nothing more joins.
        bool grew = true;
        while (grew) {
            grew = false;
            // filled rises inside this loop, so atoms just added have their own neighbours
            // searched in the same pass.
            for (int e = first; e < filled; ++e) {
                const int b = s.sysorder[static_cast<std::size_t>(e)];
                for (int k = 0; k < n; ++k) {
                    const int c = s.piatom[static_cast<std::size_t>(k)];
                    if (taken[static_cast<std::size_t>(k)] || c == b || !bonded(b, c))
                        continue;
                    s.sysorder[static_cast<std::size_t>(filled)] = c;
                    s.sysof[static_cast<std::size_t>(filled)] = sys + 1;
                    ++filled;
                    taken[static_cast<std::size_t>(k)] = 1;
                    ++s.syscount[static_cast<std::size_t>(sys)];
                    grew = true;
                }
            }
        }
        ++sys;
    }
    s.nsys = sys;
}

// Picks the charge from the neighbours that are not pi atoms. n starts at 1 for the atom itself,
// so n == 2 means one such neighbour and n == 3 two. One type 5 neighbour gives 3.183, which the
// caller halves to an exponent of 1.5915. Combinations not listed get 3.25.
float pi_effective_charge(int a, int t)
{
    int n = 1, nc = 0, nh = 0;
    for (int sl = 0; sl < MAXIAT; ++sl) {
        const int b = atom(a).iat[sl];
        if (b == 0 || atom(a).bo[sl] == 9 || is_pi(b))
            continue;
        ++n;
        if (atom(b).type == 1)
            ++nc;
        if (atom(b).type == 5)
            ++nh;
    }
    if (t == 4)
        return nh == 1 ? 3.056f : nc == 1 ? 2.946f : 3.25f;
    if (n == 2 && nh == 1)
        return 3.183f;
    if (n == 2 && nc == 1)
        return 3.073f;
    if (n == 3 && nh == 2)
        return 3.132f;
    if (n == 3 && nc == 2)
        return 2.938f;
    if (n == 3 && nc == 1 && nh == 1)
        return 3.022f;
    return 3.25f;
}

void assign_pi_parameters()
{
    PiSystem& s = pisys;
    // The totals are built by adding, so they must start from zero for a repeated call to give the
    // same counts.
    s.nelec = 0;
    s.syselec.fill(0);
    for (int k = 0; k < s.npi; ++k) {
        const std::size_t uk = static_cast<std::size_t>(k);
        const int a = s.piatom[uk];
        const int t = atom(a).type;
        const PiAtomPrm* r = piatom_row(a);
        if (r == nullptr)
            continue;   // the set-up kept only atoms with a row
        s.zeta0[uk] = 0.5f * r->p[3];
        // For these types the exponent from the table row is replaced by one that depends on the
        // atom's surroundings.
        if (t == 2 || t == 3 || t == 4 || t == 29 || t == 30 || t == 48)
            s.zeta0[uk] = 0.5f * pi_effective_charge(a, t);
        s.gdiv[uk] = r->p[4];
        s.gfac[uk] = r->p[2];
        s.wc2[uk] = r->p[5];
        s.wc1[uk] = r->p[6];
        s.wc0[uk] = r->p[7];
        // Holds the electron count until both totals below have been taken; the ion override at
        // the end may then change it to the core charge. Moving the override up would miscount the
        // electrons.
        s.pinel[uk] = r->p[0];
        s.nvalence[uk] = r->nval;
        s.zeta[uk] = s.zeta0[uk];
        s.nelec = static_cast<int>(static_cast<float>(s.nelec) + s.pinel[uk]);
        // Each system holds the electrons its atoms' rows give, as nelec
        // counts them: an ion's core below (a carbanion's or oxide's 1.0)
        // is not its electron count, and with several systems the orbitals
        // are shared out by these counts.
        const int sys = s.sysof[uk] > 0 ? s.sysof[uk] - 1 : 0;
        s.syselec[static_cast<std::size_t>(sys)] =
            static_cast<int>(static_cast<float>(s.syselec[static_cast<std::size_t>(sys)]) + s.pinel[uk]);
        // The ions with a core of one are QFX's types (30 C+, 42 O-, 48 C-,
        // 66 carboxylate O). Under another type column the active number
        // means something else (MM3's 42 is the neutral thiophene sulfur,
        // whose core stays at its row's two), so the atom's QFX type tells.
        const int tq = (ffchoice.fftyped == FF_QFX || ffchoice.fftyped == FF_MM2TEST) ? t : atom(a).type_qfx;
        if (tq == 30 || tq == 42 || tq == 48 || tq == 66)
            s.pinel[uk] = 1.0f;
    }
}

int assign_pi_bond_torsion_params()
{
    PiSystem& s = pisys;
    // Turns an atom number into its position in piatom, or -1 if it is not a pi atom.
    auto pos = [&](int a) {
        for (int k = 0; k < s.npi; ++k)
            if (s.piatom[static_cast<std::size_t>(k)] == a)
                return k;
        return -1;
    };
    int ok = 1;
    if (pibond_present[0] != 0) {
        for (int j = 0; j < s.npib; ++j) {
            const std::size_t uj = static_cast<std::size_t>(j);
            const int i = s.pibond[uj][0], a = s.pibond[uj][1], b = s.pibond[uj][2];
            const PiBondPrm* row = pi_bond_row(a, b);
            if (row == nullptr) {
                // The bond step has told the user already.
                ok = 0;
                // The bond keeps its zero constants and a pib_bond of -1, while the remaining
                // bonds are still processed.
                continue;
            }
            const PiBondPrm& p = *row;
            // Overwrites the constants the bonded step gave this force-field bond, so running that
            // step afterwards would undo it.
            bond_k[static_cast<std::size_t>(i)] = p.p[0];
            bond_r0[static_cast<std::size_t>(i)] = p.p[1];
            // Lower refers to the atom number, not the position: if piatom runs 1, 5, 3, the bond
            // 3-5 gets pib_a = 2 and pib_b = 1.
            s.pib_a[uj] = pos(a < b ? a : b);
            s.pib_b[uj] = pos(a < b ? b : a);
            s.pib_bond[uj] = i;
            s.pib_k1[uj] = p.p[0];
            s.pib_l1[uj] = p.p[1];
            s.pib_dk[uj] = p.p[3];
            s.pib_dl[uj] = p.p[4];
            s.pib_lexp[uj] = p.p[5];
        }
    }
    for (int t = 0; t < s.ntpi; ++t) {
        const std::size_t ut = static_cast<std::size_t>(t);
        const int tor = s.pitors[ut][0];
        const int b = torsions[tor][1], c = torsions[tor][2];
        s.pit_a[ut] = pos(b < c ? b : c);
        s.pit_b[ut] = pos(b < c ? c : b);
        s.pit_tor[ut] = tor;
        // Index 1 holds the V2 terms; if that table is empty, the torsion starts from 0.
        s.pit_v2[ut] = torsion_v[1].empty() ? 0.0f : torsion_v[1][static_cast<std::size_t>(tor)];
    }
    return ok;
}

void start_pi_calculation()
{
    assign_pi_bond_torsion_params();
    assign_pi_parameters();
    run_pi_calculation(-1);
    run_pi_calculation(0);
    // The charges draw on the pi densities, so they can be updated only after the cycle has run.
    if (ffterms.use_charge)
        update_pi_charges();
}

void free_pi_arrays()
{
    PiSystem& s = pisys;
    const double lambda = s.lambda;
    // Assigning a fresh record empties all vectors and restores every default at once; only the
    // level shift is carried over.
    s = PiSystem{};
    s.lambda = lambda;
}
