// The distance-geometry conformer search: bounds, embedding and the loop.
#include "search/distgeom.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/status.h"
#include "build/embed3d.h"
#include "build/stereo.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/minimize.h"
#include "calc/setup.h"
#include "forcefield/assign/keys.h"
#include "forcefield/setup/hydrogens.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/geometry.h"
#include "ui/abort.h"
#include "ui/searchprogress.h"

// Turns the starting structure into distance limits and stereo records, then repeatedly scatters
// the atoms at random, pulls them toward the limits and minimizes the result.
// setup_distance_bounds fills this model once per run; the embedding and dg_centres_kept only read
// it, so it has to be filled first and again after a change of atoms or bonds. run_distgeom_search
// puts the calculation setup and clean-up around the loop and turns the way the search ended into
// a restart file, a displayed result or a second cycle. Counts, energies and status travel through
// the global kqfxrun, which the conformer bookkeeping shares.
DgModel dgmodel;

namespace {

// QFX types of the atoms that may be stereocentres.
bool centre_type(int t) { return t == 1 || t == 16 || t == 17 || t == 22 || t == 41 || t == 56; }

// An empty slot (0) fails before atoms is read.
bool plain_neighbour(int n) { return n != 0 && atoms[n].atnum != 1 && atoms[n].type_qfx != 20; }

// The first neighbour of end that is not other, not coordinated, not a
// hydrogen and not a lone pair; 0 when there is none.
int first_substituent(int end, int other)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int n = atoms[end].iat[k];
        if (n != 0 && n != other && atoms[end].bo[k] != 9 && plain_neighbour(n))
            return n;
    }
    return 0;
}

void set_pair(DgModel& m, int a, int b, double lower, double upper)
{
    // Callers may name the atoms in either order; after the swap the upper limit lands above the
    // diagonal and the lower one below it. Atoms 7 and 3 with limits 2.4 and 2.6 give at(3, 7) =
    // 2.6 and at(7, 3) = 2.4.
    if (a > b)
        std::swap(a, b);
    m.at(a, b) = upper;
    m.at(b, a) = lower;
}

int centre_sign(const DgCentre& c)
{
    const double phi = dihedral_angle(c.neighbours[0], c.neighbours[1], c.neighbours[2], c.neighbours[3]);
    // An exactly flat centre gives 0, which equals neither stored sign, so dg_centres_kept counts
    // it as lost.
    return phi > 0.0 ? 1 : phi < 0.0 ? -1 : 0;
}

double rand01() { return static_cast<double>(kqfx_rand()) / 32767.0; }

// One start of the embedding: random coordinates, then up to five sweeps of
// distance corrections and stereocentre swaps.
void embed_once(DgModel& m)
{
    const int n = natom;
    // The edge of the random box grows with the atom count: 40 atoms start in a cube of 30
    // Angstrom.
    const double scale = n * 0.75;
    for (int i = 1; i <= n; ++i) {
        atoms[i].x = rand01() * scale;
        atoms[i].y = rand01() * scale;
        atoms[i].z = rand01() * scale;
    }
    const int nc = static_cast<int>(m.centres.size());
    // The chance that a step corrects distances instead of testing a centre. It falls as centres
    // grow in number against the n(n+1)/2 term: 40 atoms with 2 centres give 1 - 16/822 = 0.98,
    // while 10 atoms with 2 centres give 0.72, which is raised to 0.9. Without centres it is 1.
    float p = 1.0f - 8.0f * static_cast<float>(nc) / (static_cast<float>(nc) + 0.5f * static_cast<float>(n) * static_cast<float>(n + 1));
    if (p < 0.9f)
        p = 0.9f;
    // Scales every correction and drops by 0.18 a sweep, from 1.0 in the first to 0.28 in the
    // fifth, so late sweeps disturb the structure less.
    double lambda = 1.0;
    for (int sweep = 0; sweep < 5; ++sweep) {
        bool changed = false;
        for (int step = 0; step < n; ++step) {
            const double r = rand01();
            if (r < p) {
                // Cleared before each pass over the pairs, so that after the steps it tells
                // whether the latest pass still had to move something; if not, the remaining
                // sweeps are skipped.
                changed = false;
                for (int a = 1; a < n; ++a) {
                    for (int b = a + 1; b <= n; ++b) {
                        Atom& A = atoms[a];
                        Atom& B = atoms[b];
                        const float dx = static_cast<float>(A.x - B.x), dy = static_cast<float>(A.y - B.y),
                                    dz = static_cast<float>(A.z - B.z);
                        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                        const double lo = m.at(b, a), up = m.at(a, b);
                        // A positive factor pushes the pair apart, a negative one pulls it
                        // together, and a pair within its limits is left alone. The 1e-8 keeps the
                        // division defined when two atoms coincide.
                        double f;
                        if (d < lo)
                            f = lambda * 0.5 * (lo - d) / (d + 1e-8);
                        else if (d > up)
                            f = lambda * 0.5 * (up - d) / (d + 1e-8);
                        else
                            continue;
                        A.x += (A.x - B.x) * f;
                        A.y += (A.y - B.y) * f;
                        A.z += (A.z - B.z) * f;
                        B.x += (B.x - A.x) * f;
                        B.y += (B.y - A.y) * f;
                        B.z += (B.z - A.z) * f;
                        changed = true;
                    }
                }
            } else if (nc > 0) {
                const int k = static_cast<int>(rand01() * nc);
                // A draw of 32767 makes rand01 exactly 1 and k equal to nc, one past the last
                // centre, so the index is tested.
                if (k >= 0 && k < nc) {
                    const DgCentre& c = m.centres[static_cast<std::size_t>(k)];
                    const double phi =
                        dihedral_angle(c.neighbours[0], c.neighbours[1], c.neighbours[2], c.neighbours[3]);
                    if ((phi > 0.0 && c.sign < 0) || (phi < 0.0 && c.sign > 0)) {
                        // Exchanging the places of the first and fourth neighbours reverses the
                        // sign of the dihedral. Only these two atoms move; what is bonded to them
                        // stays behind until later distance corrections draw it back.
                        Atom& u = atoms[c.neighbours[0]];
                        Atom& v = atoms[c.neighbours[3]];
                        std::swap(u.x, v.x);
                        std::swap(u.y, v.y);
                        std::swap(u.z, v.z);
                    }
                }
            }
        }
        lambda -= 0.9 / 5.0;
        if (!changed)
            break;
    }
}

} // namespace

float dg_bond_length(int a, int b)
{
    // These are numbers of the type field, not of type_qfx that centre_type reads. A pair of two
    // type 3 atoms is not among the cases and takes the table's length.
    const int ta = atoms[a].type, tb = atoms[b].type;
    if ((ta == 2 && tb == 2) || (ta == 2 && tb == 3) || (ta == 3 && tb == 2))
        return 1.41f;
    return static_cast<float>(lookup_bond_length(a, b));
}

int find_bond_index(int a, int b)
{
    // The index found also addresses dgmodel.marks, which holds only while the bond list has not
    // been rebuilt since the marks were made.
    for (int k = 0; k < bondlist.used; ++k) {
        const auto u = static_cast<std::size_t>(k);
        if ((bondlist.ia[u] == a && bondlist.ib[u] == b) || (bondlist.ia[u] == b && bondlist.ib[u] == a))
            return k;
    }
    return -1;
}

void setup_distance_bounds()
{
    DgModel& m = dgmodel;
    const int n = natom;
    // Double-bond marks of carbon-carbon double bonds.
    rebuild_bond_list();
    m.marks.assign(static_cast<std::size_t>(bondlist.used > 0 ? bondlist.used : 0), 0);
    m.doubles.clear();
    for (int k = 0; k < bondlist.used; ++k) {
        const auto u = static_cast<std::size_t>(k);
        const int a = bondlist.ia[u], b = bondlist.ib[u];
        if (bondlist.bo[u] != 2 || atoms[a].atnum != 6 || atoms[b].atnum != 6)
            continue;
        const int s1 = first_substituent(a, b), s2 = first_substituent(b, a);
        // A double bond lacking a substituent at either end keeps phi = 0 and is marked CIS, but
        // it stays out of doubles, so dg_centres_kept never tests it. With both present, -178
        // gives TRANS and 12 gives CIS.
        const double phi = s1 != 0 && s2 != 0 ? dihedral_angle(s1, a, b, s2) : 0.0;
        m.marks[u] = phi > 90.0 || phi < -90.0 ? TRANS : CIS;
        if (s1 != 0 && s2 != 0)
            m.doubles.push_back({s1, a, b, s2, m.marks[u]});
    }
    // Stereocentres.
    m.centres.clear();
    for (int i = 1; i <= n; ++i) {
        if (!centre_type(atoms[i].type_qfx))
            continue;
        const int* nb = atoms[i].iat;
        // The first three slots must hold typed atoms that are neither hydrogen nor type 20; the
        // fourth need only be filled, so a hydrogen is accepted there.
        bool ok = nb[3] != 0;
        for (int k = 0; k < 3 && ok; ++k)
            ok = plain_neighbour(nb[k]) && atoms[nb[k]].type_qfx != 0;
        if (!ok)
            continue;
        DgCentre c;
        c.centre = i;
        for (int k = 0; k < 4; ++k)
            c.neighbours[k] = nb[k];
        const double phi = dihedral_angle(nb[0], nb[1], nb[2], nb[3]);
        c.sign = static_cast<int>(phi) > 1 ? 1 : -1;
        m.centres.push_back(c);
    }
    // Bounds.
    m.n = n;
    // Atom numbers start at 1, hence the extra row and column. A 0 means that no limit is set yet,
    // which the 1-4 stage and the final fill test for, so the stages must run in this order:
    // bonds, angles, 1-4 pairs, the rest.
    m.bounds.assign(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1), 0.0);
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            const int nb = atoms[i].iat[k];
            if (nb != 0) {
                const double d = dg_bond_length(i, nb);
                set_pair(m, i, nb, d, d);
            }
        }
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            const int c = atoms[i].iat[k];
            if (c == 0)
                continue;
            for (int l = 0; l < MAXIAT; ++l) {
                const int p = atoms[c].iat[l];
                if (p == 0 || p == i)
                    continue;
                // The law of cosines gives the 1-3 distance from the two bond lengths set above;
                // the factor turns degrees into radians. Two bonds of 1.53 at 109.5 degrees give
                // 2.50, used as both lower and upper limit.
                const double th = ideal_angle(i, c, p) * 0.017453292519944;
                const double dic = m.upper(i, c), dcp = m.upper(c, p);
                const double d = std::sqrt(dic * dic + dcp * dcp - 2.0 * dic * dcp * std::cos(th));
                set_pair(m, i, p, d, d);
            }
        }
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            const int c = atoms[i].iat[k];
            if (c == 0)
                continue;
            for (int l = 0; l < MAXIAT; ++l) {
                const int e = atoms[c].iat[l];
                if (e == 0 || e == i)
                    continue;
                for (int q = 0; q < MAXIAT; ++q) {
                    const int f = atoms[e].iat[q];
                    // A pair that already has a limit keeps it. In small rings this protects bond
                    // and angle distances, and for a pair joined by several paths the first one
                    // counts.
                    if (f == 0 || f == i || f == c || f == e || m.at(i, f) != 0.0)
                        continue;
                    const double L = m.upper(i, c), M = m.upper(c, e), U = m.upper(e, f);
                    const double die = m.upper(i, e), dcf = m.upper(c, f);
                    // The angles at c and e are recovered from the stored distances. Rounding can
                    // carry a cosine slightly past 1, so the value under the root is held at 0 or
                    // more.
                    const double cos1 = (L * L + M * M - die * die) / (2.0 * L * M);
                    const double sin1 = std::sqrt(std::max(0.0, 1.0 - cos1 * cos1));
                    const double cos2 = (M * M + U * U - dcf * dcf) / (2.0 * M * U);
                    const double sin2 = std::sqrt(std::max(0.0, 1.0 - cos2 * cos2));
                    const double s = L * L + M * M + U * U + 2.0 * L * U * cos1 * cos2 - 2.0 * M * (L * cos1 + U * cos2);
                    // Both extremes of the twist about c-e share s and differ only in the sign of
                    // the sine term. Three bonds of 1.53 with angles of 109.5 degrees give 2.55
                    // for cis and 3.85 for trans, the limits of a freely turning bond.
                    const double c2 = s - 2.0 * L * U * sin1 * sin2, t2 = s + 2.0 * L * U * sin1 * sin2;
                    const double dcis = c2 > 0.0 ? std::sqrt(c2) : 0.0, dtrans = t2 > 0.0 ? std::sqrt(t2) : 0.0;
                    double lo = dcis, up = dtrans;
                    if (slot_order(c, e) >= 2) {
                        const int idx = find_bond_index(c, e);
                        // A marked double bond narrows the range to 0.1 either side of its own
                        // extreme. Bonds without a mark, such as a double bond to an atom other
                        // than carbon, keep the full range from cis to trans.
                        const int mark = idx >= 0 ? m.marks[static_cast<std::size_t>(idx)] : 0;
                        if (mark == CIS) {
                            lo = dcis - 0.1;
                            up = dcis + 0.1;
                        } else if (mark == TRANS) {
                            lo = dtrans - 0.1;
                            up = dtrans + 0.1;
                        }
                    }
                    set_pair(m, i, f, lo, up);
                }
            }
        }
    for (int a = 1; a < n; ++a)
        for (int b = a + 1; b <= n; ++b)
            if (m.at(a, b) == 0.0) {
                // Pairs more than three bonds apart, or not connected at all, only have to stay
                // 2.5 apart and within a wide upper limit, which is 60 for 40 atoms.
                m.at(a, b) = 1.5 * n;
                m.at(b, a) = 2.5;
            }
}

bool dg_centres_kept(bool doubles)
{
    for (const DgCentre& c : dgmodel.centres)
        if (centre_sign(c) != c.sign)
            return false;
    if (doubles)
        for (const auto& d : dgmodel.doubles) {
            const double phi = dihedral_angle(d[0], d[1], d[2], d[3]);
            // Uses the same 90 degree limit as setup_distance_bounds, so the side is judged here
            // just as it was when the mark was made.
            if ((phi > 90.0 || phi < -90.0 ? TRANS : CIS) != d[4])
                return false;
        }
    return true;
}

void embed_structure()
{
    // A start with every centre and double bond as at the start is kept at
    // once; the later starts could only lose what it has.
    for (int start = 0; start < 10; ++start) {
        // Each start draws all coordinates afresh, so nothing carries over from a failed one. If
        // the tenth fails too, no error is raised; the search loop tests the centres again after
        // the minimization.
        embed_once(dgmodel);
        if (dg_centres_kept(true))
            break;
    }
}

std::string distgeom_refusal()
{
    if (natom < 2)
        return "Distance geometry search needs a structure of at least two atoms";
    if (natom > DG_MAXATOM)
        return "Distance geometry search handles at most " + std::to_string(DG_MAXATOM) + " atoms; this structure has " +
               std::to_string(natom);
    return "";
}

namespace {

// The loop: the starting structure is minimized and kept as the first
// conformer, then every step embeds, minimizes and offers the result.
void distgeom_loop()
{
    KqfxRun& r = kqfxrun;
    const KqfxSet& s = kqfxset;
    // A fixed seed makes the random sequence begin at the same point in every run.
    kqfx_srand(71227u);
    start_search_bookkeeping();
    // Must come before the hydrogens are placed and the structure is minimized, since the signs
    // and cis/trans marks are to describe the structure as it was given.
    setup_distance_bounds();
    check_double_bonds(0);
    place_hydrogens();
    set_minimizer_stop();
    minimize_structure(min_settings());
    measure_conformer();
    r.emin = r.ecur;
    // nfound is raised only further down, so the title adds 1 to give the first conformer number
    // 1.
    write_to_tmp(false, "%i %9.3f", r.nfound + 1, r.ecur, 0.0);
    r.nminimized += 1;
    r.nfound += 1;
    r.lastresult = 0;
    r.lowfoundat = 1;
    int k = 0;
    find_duplicate(0, &k);
    r.ilowest = r.nfound;
    // Falls back to record 1 when find_duplicate hands back no record number.
    r.ilowrec = k > 0 ? k : 1;
    for (;;) {
        // The geometry that every rejected step below puts back.
        kqfx_save_geometry();
        embed_structure();
        fit_view();
        // Measured after the minimization: the comparison needs this
        // structure's own moments and dipole.
        const bool escaped = minimize_search_structure();
        if (r.hybridflag == 1 && s.Hybrid == 1) {
            r.lastresult = 9;
            kqfx_restore_geometry();
        } else if (r.ecur < 1000.0 || r.emin >= 5000.0) {
            // Reached when the energy is below 1000, or when even the lowest so far is 5000 or
            // more, so that a poor start can still be improved on. With emin at 20 an energy of
            // 1500 is turned away with result 10; with emin at 6000 it goes on to the tests here.
            r.iprevlow = r.ilowest;
            if (!dg_centres_kept()) {
                // A centre inverted in the minimization: not this molecule.
                r.lastresult = 3;
                kqfx_restore_geometry();
            } else if (!offer_conformer(-HUGE_VAL)) {
                // Any energy is an ordinary one here: a large polar
                // molecule lies far below the KQFX search's floor.
                kqfx_restore_geometry();
            }
        } else {
            kqfx_restore_geometry();
            r.lastresult = 10;
        }
        if (escaped) {
            // The flag is cleared so that it does not reach later work, and the status changes
            // only while it is still running, so an ending already chosen is kept.
            set_abort_flag(0);
            if (r.kqfxstatus == KST_RUNNING)
                set_kqfx_status(KST_FINISH);
        }
        pump_search_messages();
        if (test_search_stop() == 0)
            break;
    }
    check_double_bonds(-1);
}

} // namespace

KqfxOutcome run_distgeom_search()
{
    KqfxOutcome out;
    KqfxRun& r = kqfxrun;
    KqfxSet& s = kqfxset;
    // Tested before any global state is touched, so a refusal has nothing to undo.
    const std::string refused = distgeom_refusal();
    if (!refused.empty()) {
        out.message = refused;
        out.caption = "DistGeom Search";
        return out;
    }
    set_job_file_names();
    // Stays set for the whole run, and each return below this point has to clear it again.
    quietflag = 1;
    open_search_progress();
    set_kqfx_status(KST_RUNNING);
    set_search_marks();
    const Status setup = setup_calculation();
    show_status(setup);
    if (!setup.ok()) {
        // A failed setup still has to end the calculation and close the progress window opened
        // above.
        end_calculation();
        close_search_progress();
        quietflag = 0;
        out.message = "Error setting up KQFX Job";
        out.caption = "Error";
        return out;
    }
    // The embedding keeps the centres; the acceptance test checks them
    // against the centres found here rather than the KQFX ones.
    const int keep_chig = s.Chig;
    s.Chig = 0;
    r.searchended = 0;
    distgeom_loop();
    end_calculation();
    searchstop.running = 0;
    // Put back before the second cycle can start, so that cycle runs with the caller's own
    // setting.
    s.Chig = keep_chig;
    out.status = r.kqfxstatus;
    out.minimized = r.nminimized;
    out.lowest_at = r.lowfoundat;
    out.emin = r.emin;
    // searchended was cleared before the loop; unless the search set it to 1, no result is sorted
    // and the outcome carries no message.
    if (r.searchended == 1) {
        if (r.kqfxstatus == KST_RESTART) {
            // A restart keeps the work files, and done is true only when the restart file was
            // written.
            const std::string err = write_kqfx_restart();
            out.message = err.empty() ? "Restart file " + std::string(r.rstfile) + " writen" : err;
            out.caption = "KQFX Restart";
            out.done = err.empty();
        } else {
            // Sorting reads the temporary file, so the work files may be removed only afterwards.
            sort_conformers(r.tmpfile, s.result1);
            remove_file(outdir, r.rmsfile);
            remove_file(outdir, r.tmpfile);
            if (r.kqfxstatus == KST_STOP) {
                close_search_progress();
                load_result(s.result1);
                out.message = "Kqfx job " + std::string(s.jobname) +
                              " is finished. The lowest energy structure will be displayed";
                out.caption = "KQFX Run";
                out.done = true;
                out.reminimize = true;
            } else {
                // The second cycle takes the sorted result of this search as its input.
                set_field(inname, s.result1);
                KqfxOutcome second = run_second_cycle();
                // The message, caption and flags come from the second cycle, while the status,
                // counts and lowest energy reported remain those of the search itself.
                second.status = out.status;
                second.minimized = out.minimized;
                second.lowest_at = out.lowest_at;
                second.emin = out.emin;
                out = second;
            }
        }
    }
    quietflag = 0;
    return out;
}
