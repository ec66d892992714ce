// The KQFX search run: the driver that sets the calculation up around the
// search loop and handles its end (result sorting, restart file, second
// cycle), the loop itself, and the shared conformer bookkeeping
// (acceptance, duplicate test, stop test).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/moments.h"
#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/heat.h"
#include "calc/minimize.h"
#include "calc/setup.h"
#include "files/newstructure.h"
#include "formats/vrx.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/terms/ebend.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/geometry.h"
#include "search/kqfx.h"
#include "search/kqfxtext.h"
#include "ui/abort.h"
#include "ui/redraw.h"
#include "ui/searchprogress.h"

namespace {

// Counts the filled attachment slots of atom i, leaving out those whose bo is 9. The search tests
// for more than one, so an atom held by a single counted neighbour is left out of nheavy and ends
// no added ring bond.
int neighbour_count(int i)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[i].iat[k] != 0 && atoms[i].bo[k] != 9)
            ++n;
    return n;
}

void set_name(char* dst, const std::string& s) { std::snprintf(dst, 256, "%s", s.c_str()); }

// What the include seeding of the last fresh search reported ("" when it
// seeded or was not asked for).
std::string seed_message;

} // namespace

// The format has to take an int and then two doubles, in that order, because the three values are
// passed on unchecked as the title. Both title and outname are globals and keep these values after
// the call.
void write_to_tmp(bool append, const char* fmt, int number, double e, double hf)
{
    std::snprintf(title, sizeof title, fmt, number, e, hf);
    set_append_flag(append ? 1 : 0);
    std::snprintf(outname, sizeof outname, "%s", kqfxrun.tmpfile);
    VRXFOUT(1);
}

// Loads the first structure of outdir\name as the current one.
bool load_result(const char* name)
{
    std::snprintf(indir, sizeof indir, "%s", outdir);
    std::snprintf(inname, sizeof inname, "%s", name);
    new_structure();
    char path[2 * FILE_NAME_CHARS + 2];
    join_path(outdir, name, path, sizeof path);
    // By this point new_structure has already run, and a failed read returns without putting the
    // earlier structure back.
    if (read_vrx_file(path, 1, 0, FF_QFX) != 1)
        return false;
    show_status(type_atoms());
    set_search_marks();
    rebuild_bond_list();
    fit_view();
    redraw_view();
    return true;
}

// Copies the limits by value, so searchstop does not follow later changes of kqfxrun.emin. It has
// to be called again before each minimization, as minimize_search_structure does.
void set_minimizer_stop()
{
    searchstop.running = 1;
    searchstop.ecut = kqfxset.Ecut;
    searchstop.hbond = kqfxset.Hbond;
    searchstop.emin = kqfxrun.emin;
    searchstop.ewindow = kqfxset.Ewindow;
}

void set_job_file_names()
{
    KqfxRun& r = kqfxrun;
    const std::string job = kqfxset.jobname;
    set_name(r.tmpfile, job + ".tmp");
    set_name(r.rmsfile, job + ".rms");
    set_name(r.pkmfile, job + ".pkm");
    set_name(r.rstfile, job + ".rst");
}

// The position in the table is the code stored in lastresult: 0 from keep_conformer, 3 and 6 from
// accept_conformer, 9 and 10 from the loop. Reordering the entries would mislabel results. A code
// outside 0 to 10 gives an empty string.
const char* search_result_text(int code)
{
    static const char* const texts[] = {"Unique; Structure Kept",      "Identical Structure",
                                        "Unique; Rejected by Energy",  "Rejected; Epimer",
                                        "Rejected; Constrained Dist",  "Rejected; Constrained Tor",
                                        "Rejected; Double Bond Isomer", "Rejected; Numerical Isomer",
                                        "Rejected; Enantiomer",        "Rejected; Hybridization",
                                        "Rejected; Energy too High"};
    return code >= 0 && code <= 10 ? texts[code] : "";
}

void set_search_marks()
{
    if (kqfxset.Hbond == 1) {
        mark_hbond_donors();
    } else {
        hbondopt = 0;
        clear_hbond_marks();
    }
    if (kqfxset.Dopi == 1)
        mark_pi_atoms(0);
    else
        clear_pi_marks();
}

// Refreshes the values that find_duplicate compares and stores, so it must run after a change of
// geometry and before the duplicate test. The heat of formation is zeroed first, because only two
// force fields compute it and the others would otherwise carry over the value of an earlier
// structure.
void measure_conformer()
{
    compute_energy();
    molprops.heatform = 0.0;
    if (ffchoice.ffparm == FF_QFX || ffchoice.ffparm == FF_MM3)
        report_heat_of_formation();
    compute_dipole_moment();
    compute_moments_of_inertia();
    kqfxrun.ecur = energies.total;
}

// ---------------------------------------------------------------------------
// Bookkeeping

void start_search_bookkeeping()
{
    KqfxRun& r = kqfxrun;
    r.nheavy = r.nsearched = r.nminimized = r.nfound = r.nrecords = r.ndup = r.nhigh = r.ilastfound = 0;
    r.hybridflag = 0;
    r.lastnewmin = 0;
    // Conformers and records are numbered from 1, so the lowest starts at 1 although nothing is
    // stored yet.
    r.ilowest = r.iprevlow = 1;
    r.ilowrec = 1;
    r.elimit = 1000.1f;
    r.timesfound.fill(0);
}

// Compares the current structure with the stored records and, if none matches, stores it as a new
// one. It returns 0 with k set to the matching record, 0 with k zero when the table is full, and 1
// with k set to the new record. A plain test therefore has a side effect: asking twice about one
// structure can find the record made by the first call.
int find_duplicate(int /*mode*/, int* k)
{
    KqfxRun& r = kqfxrun;
    const KqfxSet& s = kqfxset;
    if (r.nrecords > 0) {
        if (s.Comp == 6) {
            for (int i = 1; i <= r.nrecords; ++i) {
                // This comparison needs no coordinates and so no file. The three moment
                // differences are summed before the test: 0.1, 0.05 and 0.1 give 0.25 and match,
                // while three of 0.1 each do not pass the limit of 0.3.
                const auto u = static_cast<std::size_t>(i);
                if (std::fabs(r.ecur - r.confE[u]) < 0.1 &&
                    std::fabs(molprops.ix - r.confIx[u]) + std::fabs(molprops.iy - r.confIy[u]) +
                            std::fabs(molprops.iz - r.confIz[u]) <
                        0.3) {
                    r.lastresult = 1;
                    *k = i;
                    return 0;
                }
            }
        } else {
            char path[600];
            join_path(outdir, r.rmsfile, path, sizeof path);
            FILE* f = std::fopen(path, "rb");
            if (f != nullptr) {
                // Atoms are numbered from 1, so row 0 of both coordinate tables stays unused. A
                // file record has no such row: it is the energy followed by three doubles for each
                // atom.
                const auto rows = static_cast<std::size_t>(natom) + 1;
                std::vector<double> cur(rows * 3), sto(rows * 3), rec(static_cast<std::size_t>(natom) * 3 + 1);
                auto* cp = reinterpret_cast<double(*)[3]>(cur.data());
                auto* sp = reinterpret_cast<double(*)[3]>(sto.data());
                const long recbytes = static_cast<long>(rec.size() * sizeof(double));
                for (int i = 1; i <= r.nrecords; ++i) {
                    // The energy test spares a file read for records that are too far off. Written
                    // as a negated less-than, it also skips the record when the difference is not
                    // a number.
                    if (!(std::fabs(r.ecur - r.confE[static_cast<std::size_t>(i)]) < s.Ecutoff))
                        continue;
                    // Records have a fixed length, so record i starts at (i - 1) times that
                    // length. With 20 atoms a record is 61 doubles, and record 3 starts after 122
                    // of them. This holds only while natom stays the same during a search. A short
                    // read ends the comparison, and the structure then counts as new.
                    if (std::fseek(f, static_cast<long>(i - 1) * recbytes, SEEK_SET) != 0 ||
                        std::fread(rec.data(), sizeof(double), rec.size(), f) != rec.size())
                        break;
                    // Index 0 of the record is the energy, so atom 1 begins at index 1, and y of
                    // atom 2 is at 3 + 1 + 1 = 5.
                    for (int a = 1; a <= natom; ++a) {
                        cp[a][0] = atoms[a].x;
                        cp[a][1] = atoms[a].y;
                        cp[a][2] = atoms[a].z;
                        for (int c = 0; c < 3; ++c)
                            sp[a][c] = rec[static_cast<std::size_t>(a - 1) * 3 + 1 + static_cast<std::size_t>(c)];
                    }
                    if (compare_conformers(cp, sp) == 1) {
                        std::fclose(f);
                        *k = i;
                        return 0;
                    }
                }
                std::fclose(f);
            }
        }
    }
    // A new conformer: stored (the tables have room for KQFX_MAXCONF).
    if (r.nrecords >= KQFX_MAXCONF) {
        // A zero in k sets a full table apart from a match, so accept_conformer raises no count
        // for it.
        r.lastresult = 2;
        *k = 0;
        return 0;
    }
    if (s.Comp != 6) {
        char path[600];
        join_path(outdir, r.rmsfile, path, sizeof path);
        // The first record truncates a file left by an earlier run; later ones are appended. The
        // file order must stay in step with the conf tables, since the record number indexes both.
        FILE* f = std::fopen(path, r.nrecords == 0 ? "wb" : "ab");
        if (f != nullptr) {
            std::vector<double> rec;
            rec.reserve(static_cast<std::size_t>(natom) * 3 + 1);
            rec.push_back(r.ecur);
            for (int a = 1; a <= natom; ++a) {
                rec.push_back(atoms[a].x);
                rec.push_back(atoms[a].y);
                rec.push_back(atoms[a].z);
            }
            std::fwrite(rec.data(), sizeof(double), rec.size(), f);
            std::fclose(f);
        }
    }
    const auto u = static_cast<std::size_t>(r.nrecords + 1);
    r.confE[u] = static_cast<float>(r.ecur);
    r.confHf[u] = static_cast<float>(molprops.heatform);
    r.confDip[u] = static_cast<float>(molprops.dipole);
    r.confIx[u] = static_cast<float>(molprops.ix);
    r.confIy[u] = static_cast<float>(molprops.iy);
    r.confIz[u] = static_cast<float>(molprops.iz);
    r.timesfound[u] = 1;
    // A new conformer inside the energy window breaks the run of duplicates. One above the window
    // is stored as well but leaves the count alone, so it does not delay the stop test.
    if (r.emin + s.Ewindow > r.ecur)
        r.ndup = 0;
    r.nrecords += 1;
    *k = r.nrecords;
    r.ilastfound = *k;
    return 1;
}

// Writes the current structure to the work file and returns true if it is the new lowest. It has
// to follow the find_duplicate call that stored the structure, because nrecords is taken as its
// record. The two numbers differ once a record has been rejected: with record 2 rejected and
// record 3 kept, ilowest becomes 2 and ilowrec 3.
bool keep_conformer(bool append)
{
    KqfxRun& r = kqfxrun;
    write_to_tmp(append, "%d %9.3f %9.3f", r.nfound + 1, r.ecur, molprops.heatform);
    r.nfound += 1;
    r.lastresult = 0;
    if (!(r.ecur < r.emin))
        return false;
    r.emin = r.ecur;
    r.ilowest = r.nfound;
    r.ilowrec = r.nrecords;
    return true;
}

int accept_conformer()
{
    KqfxRun& r = kqfxrun;
    // Saved because find_duplicate may zero the count for a structure that the checks below then
    // reject.
    const int keepdup = r.ndup;
    int k = 0;
    if (find_duplicate(0, &k) == 0) {
        if (k == 0)
            return 0;   // no room left to store it
        r.timesfound[static_cast<std::size_t>(k)] += 1;
        // Hitting the same conformer repeatedly raises ndup only once. If record 5 was stored last
        // and the next hits are 4, 4 and 2, ndup goes to 1, 1 and 2, while timesfound of record 4
        // rises by two.
        if (k != r.ilastfound) {
            if (r.emin + kqfxset.Ewindow > r.ecur)
                r.ndup += 1;
            r.ilastfound = k;
        }
        return 0;
    }
    // The structure is already in the tables here. Its record stays after a rejection, so a later
    // copy is caught as a duplicate.
    if (check_double_bonds(1) == 0) {
        r.ndup = keepdup;
        r.lastresult = 6;
        return 0;
    }
    if (kqfxset.Chig == 1 && check_chirality(1) == 0) {
        r.ndup = keepdup;
        r.lastresult = 3;
        return 0;
    }
    return 1;
}

// Minimizes and measures the current structure, and returns true if the abort flag was up when the
// minimizer came back. The structure is measured and counted in that case too. The bad-angle mark
// is cleared beforehand so that hybridflag reflects this minimization alone.
bool minimize_search_structure()
{
    KqfxRun& r = kqfxrun;
    r.hybridflag = 0;
    clear_badangle();
    set_minimizer_stop();
    minimize_structure(min_settings());
    const bool escaped = get_abort_flag() != 0;
    r.hybridflag = badangle();
    measure_conformer();
    r.nminimized += 1;
    return escaped;
}

// The return value tells the loop whether to go on from this structure (true) or to restore the
// saved geometry (false); it does not say whether it was kept. With emin 10 and a window of 3,
// 12.5 is kept, 25 is rejected by energy but still serves as the next starting point, and 31 is
// rejected and undone.
bool offer_conformer(double floor)
{
    KqfxRun& r = kqfxrun;
    if (accept_conformer() == 0)
        return false;
    if (!(r.emin + kqfxset.Ewindow > r.ecur)) {
        r.lastresult = 2;
        return !(r.ecur > r.emin + 20.0);
    }
    if (r.ecur < floor) {
        r.lastresult = 10;
        return false;
    }
    r.lastnewmin = r.nminimized;
    if (keep_conformer(true)) {
        r.lowfoundat = r.nminimized;
        compute_energy();
    }
    return true;
}

// Returns 1 to go on and 0 to end. The limits on counts leave kqfxstatus as it is, so a search
// that runs to its limits reaches the driver still marked as running and takes the second-cycle
// branch there. The duplicate limits count only after more than min minimizations: with min 50 and
// dup 30, 51 minimizations and 31 duplicates are needed.
int test_search_stop()
{
    const KqfxRun& r = kqfxrun;
    const KqfxSet& s = kqfxset;
    bool stop = false;
    if (r.kqfxstatus == KST_STOP)
        stop = true;
    else if (r.nminimized >= s.max)
        stop = true;
    else if (r.nminimized > s.min && r.ndup > s.dup)
        stop = true;
    else if (r.nminimized > s.min && r.ilowrec >= 1 && r.ilowrec <= KQFX_MAXCONF &&
             r.timesfound[static_cast<std::size_t>(r.ilowrec)] > s.stop)
        stop = true;
    else if (r.kqfxstatus == KST_FINISH || r.kqfxstatus == KST_RESTART)
        stop = true;
    if (!stop)
        return 1;
    close_search_progress();
    kqfxrun.searchended = 1;
    return 0;
}

// ---------------------------------------------------------------------------
// The loop

void search_conformers()
{
    KqfxRun& r = kqfxrun;
    KqfxSet& s = kqfxset;
    // A fresh search resets the counters, sets up the ring bonds and minimizes the starting
    // structure. A restart skips all that and enters the loop with the counters and records
    // already in kqfxrun.
    const bool fresh = kqfx_restart_mode == 0;
    if (fresh)
        start_search_bookkeeping();
    if (s.Chig == 1)
        check_chirality(0);
    // Both checks are called with 0 before the first move, with 1 on candidates in
    // accept_conformer and with -1 after the loop, so this call has to stay ahead of the moves.
    check_double_bonds(0);
    if (s.Bad15 == 1) {
        // The count is saved around check_contacts(0), and a restart puts it back before the call
        // with 2.
        const int bad = r.ncontactbad;
        check_contacts(0);
        if (!fresh) {
            r.ncontactbad = bad;
            check_contacts(2);
        }
    }
    if (fresh) {
        for (int i = 1; i <= natom; ++i)
            if (neighbour_count(i) > 1)
                ++r.nheavy;
        for (int ring = 0; ring < s.NumRings; ++ring) {
            const auto u = static_cast<std::size_t>(ring);
            const int c2 = s.Clo_Bond[1][u], c3 = s.Clo_Bond[2][u];
            // The closing bond is opened while neighbours are counted, so a closure atom counts as
            // it does in the open chain. The pairs wrap round: in a ring of 6 the last is position
            // 5 with position 0. Rings of up to 7 atoms get 30 as the third value, larger ones 60.
            break_bond(c2, c3);
            const int size = s.RingSize[u];
            for (int p = 0; p < size; ++p) {
                const int a = s.ringatoms[static_cast<std::size_t>(p)][u];
                const int b = s.ringatoms[static_cast<std::size_t>(p + 1 < size ? p + 1 : 0)][u];
                if (a == c2 || b == c3 || a == 0 || b == 0)
                    continue;
                if (neighbour_count(a) > 1 && neighbour_count(b) > 1 && s.NumBonds < KQFX_MAXBONDS)
                    s.Bond[static_cast<std::size_t>(s.NumBonds++)] = {a, b, size <= 7 ? 30 : 60};
            }
            make_bond(c2, c3, 1);
        }
        if (s.NumRings > 0)
            rebuild_bond_list();
        r.nsearched = s.NumBonds;
        if (s.includeflag == 1)
            seed_message = seed_from_include_file();
        // Seeding that kept conformers wrote them to the work file and set
        // the lowest; the last seed, the structure now, is one of them.
        const bool seeded = s.includeflag == 1 && r.nfound > 0;
        // Cleared once used, so a further search does not seed again unless the flag is set anew.
        s.includeflag = 0;
        place_hydrogens();
        center_atoms(-1);
        set_minimizer_stop();
        minimize_structure(min_settings());
        measure_conformer();
        r.lowfoundat = r.nminimized + 1;
        r.nminimized += 1;
        int k = 0;
        if (!seeded) {
            // Has to be set before find_duplicate, which measures the energy window from emin.
            r.emin = r.ecur;
            write_to_tmp(false, "%i %9.3f %9.3f", r.nfound + 1, r.ecur, molprops.heatform);
            r.nfound += 1;
            r.lastresult = 0;
            find_duplicate(0, &k);
            r.ilowest = r.nfound;
            r.ilowrec = k > 0 ? k : 1;
        } else if (find_duplicate(0, &k) == 1 && r.emin + s.Ewindow > r.ecur) {
            // Re-minimized into a conformer the seeds did not give: kept
            // as the loop keeps one.
            keep_conformer(true);
        }
    } else {
        std::snprintf(outname, sizeof outname, "%s", r.tmpfile);
    }
    if (fresh) {
        r.nfailures = 0;
        r.tmove = 0;
    }
    // A reference into kqfxrun, so the move count outlives this function and a restarted search
    // goes on from it.
    int& t = r.tmove;
    for (;;) {
        bool minimized = false;
        // Saved on each pass, so a restore undoes just the latest move. Where no restore follows,
        // the new structure becomes the start of the next move.
        kqfx_save_geometry();
        // Method 3 alternates, with torsions on even counts and kicks on odd ones. A method other
        // than 1 or 3 always kicks.
        if (s.Method == 1 || (s.Method == 3 && t % 2 == 0)) {
            r.movekind = 1;
            move_torsions();
        } else {
            r.movekind = 2;
            kick_atoms();
        }
        ++t;
        if (precheck_structure() == 0) {
            // Taking the step back makes method 3 retry the same kind of move. Once more than 5000
            // failures have come in a row the step is left to count, so the two kinds alternate
            // again. One structure that passes resets the failure count.
            t = t - 1 < 0 ? 0 : t - 1;
            if (r.nfailures > 5000)
                ++t;
            r.nfailures += 1;
            kqfx_restore_geometry();
            if (r.nfailures > 25000)
                set_kqfx_status(KST_STOP);
        } else {
            minimized = true;
            fit_view();
            r.nfailures = 0;
            const bool escaped = minimize_search_structure();
            // Structures turned away here or by the energy test below never reach offer_conformer,
            // so they enter no table and leave the duplicate count alone. The energy test applies
            // only once emin is below 5000, which lets a search with a very high lowest energy
            // still take such structures.
            if (r.hybridflag == 1 && s.Hybrid == 1) {
                r.lastresult = 9;
                kqfx_restore_geometry();
            } else if (r.ecur >= 1000.0 && r.emin < 5000.0) {
                kqfx_restore_geometry();
                r.lastresult = 10;
            } else {
                r.iprevlow = r.ilowest;
                if (!offer_conformer(-1600.0))
                    kqfx_restore_geometry();
            }
            // Escape in a minimization ends the search as Stop_Process does.
            if (escaped) {
                // The flag is lowered so that it does not carry over into later work. The status
                // changes only from running, so a stop or restart already requested stands.
                set_abort_flag(0);
                if (r.kqfxstatus == KST_RUNNING)
                    set_kqfx_status(KST_FINISH);
            }
        }
        if (minimized)
            pump_search_messages();
        if (test_search_stop() == 0)
            break;
    }
    check_contacts(-1);
    if (s.Chig == 1)
        check_chirality(-1);
    check_double_bonds(-1);
}

// ---------------------------------------------------------------------------
// The driver

KqfxOutcome run_kqfx_search()
{
    KqfxOutcome out;
    KqfxRun& r = kqfxrun;
    KqfxSet& s = kqfxset;
    if (s.Comp == 5 && s.nCompA == 0) {
        out.message = "Comparison by specific atoms needs at least one atom number";
        out.caption = "KQFX Run";
        return out;
    }
    // A restart keeps the file names held in kqfxrun and does not reseed the generator.
    if (kqfx_restart_mode == 0) {
        set_job_file_names();
        // The moves draw from a generator seeded by the job's seed, so a
        // search is reproducible from its settings.
        kqfx_srand(static_cast<uint32_t>(s.Seed));
    }
    if (s.result1[0] == '\0')
        set_name(s.result1, std::string(s.jobname) + "1.vrx");
    if (s.result2[0] == '\0')
        set_name(s.result2, std::string(s.jobname) + "2.vrx");
    open_search_progress();
    set_search_marks();
    // Every return from here on has to set this back to 0, as the failed setup, the second cycle
    // and the normal end each do.
    quietflag = 1;
    const Status setup = setup_calculation();
    show_status(setup);
    if (!setup.ok()) {
        end_calculation();
        close_search_progress();
        quietflag = 0;
        searchstop.running = 0;
        out.message = "Error setting up KQFX Job";
        out.caption = "Error";
        return out;
    }
    r.searchended = 0;
    set_kqfx_status(KST_RUNNING);
    // Atom typing follows the selected force field, with FF_MM2TEST sharing the types of FF_QFX.
    // An unlisted selection leaves fftyped unchanged.
    switch (ffchoice.ffsel) {
    case FF_QFX:
    case FF_MM2TEST: ffchoice.fftyped = FF_QFX; break;
    case FF_MM3: ffchoice.fftyped = FF_MM3; break;
    case FF_MMFF94: ffchoice.fftyped = FF_MMFF94; break;
    case FF_OPLSAA: ffchoice.fftyped = FF_OPLSAA; break;
    case FF_AMBER: ffchoice.fftyped = FF_AMBER; break;
    case FF_OPLSUA: ffchoice.fftyped = FF_OPLSUA; break;
    default: break;
    }
    // The message outlives a run and a restart does no seeding, so without this an old message
    // would be reported again.
    seed_message.clear();
    search_conformers();
    end_calculation();
    searchstop.running = 0;
    out.status = r.kqfxstatus;
    out.minimized = r.nminimized;
    out.lowest_at = r.lowfoundat;
    out.emin = r.emin;
    // A refused include file is told first; the search ran unseeded.
    out.message = seed_message;
    if (!seed_message.empty())
        out.caption = "KQFX Run";
    auto after_seed = [&](const std::string& m) { return seed_message.empty() ? m : seed_message + "\n" + m; };
    if (r.searchended == 1) {
        if (r.kqfxstatus == KST_FINISH) {
            // Sorting reads the work file, so it has to come before the removals, and load_result
            // needs the sorted file.
            sort_conformers(r.tmpfile, s.result1);
            remove_file(outdir, r.rmsfile);
            remove_file(outdir, r.tmpfile);
            close_search_progress();
            load_result(s.result1);
            out.message = after_seed("Kqfx job " + std::string(s.jobname) +
                                     " is finished. The lowest energy structure will be displayed");
            out.caption = "KQFX Run";
            out.done = true;
            out.reminimize = true;
        } else if (r.kqfxstatus == KST_RESTART) {
            // The work files are not removed in this branch, and done is set only when no error
            // text comes back.
            const std::string err = write_kqfx_restart();
            out.message = after_seed(err.empty() ? "Restart file " + std::string(r.rstfile) + " writen" : err);
            out.caption = "KQFX Restart";
            out.done = err.empty();
        } else {
            // Reached by a requested stop, by the count limits and by too many failures; only the
            // last adds a message.
            if (r.nfailures > 25000) {
                out.message = after_seed("More than 25,000 constraint failures. Kqfx will stop");
                out.caption = "Error";
            }
            // With at most one conformer there is nothing to sort, so the current structure is
            // written straight to the second result file and no second cycle is run.
            if (r.nfound <= 1) {
                std::snprintf(outname, sizeof outname, "%s", s.result2);
                set_append_flag(0);
                VRXFOUT(1);
            } else {
                sort_conformers(r.tmpfile, s.result1);
                remove_file(outdir, r.rmsfile);
                remove_file(outdir, r.tmpfile);
                std::snprintf(inname, sizeof inname, "%s", s.result1);
                KqfxOutcome second = run_second_cycle();
                // The caller is given the status and figures of the search itself, so they replace
                // those of the second cycle. Its other fields stay, and an earlier message is put
                // in front of its own.
                second.status = out.status;
                second.minimized = out.minimized;
                second.lowest_at = out.lowest_at;
                second.emin = out.emin;
                if (!out.message.empty())
                    second.message = out.message + "\n" + second.message;
                quietflag = 0;
                return second;
            }
        }
    }
    quietflag = 0;
    return out;
}
