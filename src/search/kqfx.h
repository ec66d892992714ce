// The stochastic conformer search (KQFX): its settings record kqfxset and
// job file, its run state kqfxrun, the moves and pre-checks, the conformer
// bookkeeping, the comparison of conformers, the result sorting, the restart
// file and the second cycle. Every routine here is portable: the user is
// reached through the seam (ui/msgbox.h, ui/searchprogress.h), and routines
// that read files return an empty string or the message that refuses them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int KQFX_MAXRINGS = 4;
constexpr int KQFX_MAXRINGSIZE = 30;
constexpr int KQFX_MAXBONDS = 50;
constexpr int KQFX_MAXCOMPA = 50;
constexpr int KQFX_MAXQUERY = 200;
constexpr int KQFX_MAXCONF = 30000;   // stored conformers of one run

constexpr int KQFX_QTARGETS = 50;      // query entries that carry a target and tolerance

constexpr std::array<float, KQFX_QTARGETS> kqfx_tol_row(float v)
{
    std::array<float, KQFX_QTARGETS> r{};
    for (auto& x : r)
        x = v;
    return r;
}

// The query lists of a search: coupling-constant pairs, distance pairs,
// angle triples and dihedral quadruples.
struct KqfxQueries {
    int npmr = 0, ndis = 0, nang = 0, ntor = 0;
    std::array<std::array<int, 2>, KQFX_MAXQUERY> pmr{};
    std::array<std::array<int, 2>, KQFX_MAXQUERY> dis{};
    std::array<std::array<int, 3>, KQFX_MAXQUERY> ang{};
    std::array<std::array<int, 4>, KQFX_MAXQUERY> tor{};
    // Targets and tolerances of the first QUERY_TARGETS entries of each list,
    // rows QROW_DIST, QROW_ANGLE, QROW_DIHED, QROW_PMR (search/querylist.h).
    std::array<std::array<float, KQFX_QTARGETS>, 4> target{};
    std::array<std::array<float, KQFX_QTARGETS>, 4> tol{{kqfx_tol_row(0.1f), kqfx_tol_row(5.0f), kqfx_tol_row(15.0f),
                                                          kqfx_tol_row(0.1f)}};
};

// Everything that describes one search job. Fields named like a job-file
// keyword carry that keyword's value.
struct KqfxSet {
    char jobname[256];       // base of every file name of the job
    char jobfile[256];       // "<jobname>.vrx": the starting structure
    char result1[256];       // "<jobname>1.vrx": sorted first-cycle result
    char result2[256];       // "<jobname>2.vrx": sorted second-cycle result
    char includefile[256];   // structures that seed the search
    char Comment[64];
    int restartflag;         // 1 after Restart Job
    int includeflag;         // 1 when includefile seeds the search
    int includefmt;          // FMT_* of includefile
    int Method;              // 1 torsion moves, 2 Cartesian kicks, 3 both in turn
    int Seed;                // seeds the move generator at a fresh start
    int spare990;
    int Lnant;               // keep conformational enantiomers (stored only)
    int Heat;                // population basis: 0 steric energy, 1 heat of formation
    int Dopi;                // run the pi calculation
    int Chig;                // stereocentres may not invert
    int Bad15;               // screen close 1,5 carbon contacts
    int Hbond;               // hydrogen-bond term on
    int Ecut;                // minimizer's early energy stop allowed
    int Hybrid;              // reject structures whose angles collapsed
    int stop;                // stop: lowest conformer found this often
    int dup;                 // stop: duplicates in a row
    int min;                 // minimizations before stop and dup apply
    int max;                 // most minimizations
    int Comp;                // comparison method 0..6
    int nCompA;
    std::array<int, KQFX_MAXCOMPA> CompA;
    int spare1, spare2;
    int Compmet;             // first cycle: 0 fast (least squares), 1 accurate (rotation search)
    int Compmet2;            // the same for the second cycle
    int spare3, spare4, spare5, spare6;
    KqfxQueries querylist;
    int NumRings;
    std::array<int, KQFX_MAXRINGS> RingSize;
    std::array<std::array<int, KQFX_MAXRINGS>, KQFX_MAXRINGSIZE> ringatoms;   // [position][ring]
    std::array<std::array<int, KQFX_MAXRINGS>, 4> Clo_Bond;                   // [k][ring]
    std::array<std::array<int, KQFX_MAXRINGS>, 2> Clo_Dihed;                  // ends [k][ring]
    std::array<int, KQFX_MAXRINGS> RngReso;
    std::array<std::array<float, KQFX_MAXRINGS>, 2> Clo_Ang;
    std::array<float, KQFX_MAXRINGS> Clo_Dist;
    std::array<int, KQFX_MAXRINGS> nringbonds;
    std::array<std::array<std::array<int, 3>, KQFX_MAXRINGSIZE>, KQFX_MAXRINGS> ringbonds;
    int NumBonds;
    std::array<std::array<int, 3>, KQFX_MAXBONDS> Bond;   // atom, atom, torsion step (0: never moved)
    float Ewindow;           // kcal/mol above the lowest energy
    float BoltzTemp;         // K
    float Min_contact;       // carried only
    float Ecutoff;           // energy difference below which conformers are compared
    float contactcut;        // 1,5 contact distance, Angstrom
    float Ewindow2;          // second-cycle window
    float ecutoff2;
    float CRMS;              // RMS below which two conformers are the same, Angstrom
};
extern KqfxSet kqfxset;

// Run status codes.
enum {
    KST_RUNNING = 90,
    KST_FINISH = 97,    // Stop_Process
    KST_RESTART = 98,   // Pause
    KST_STOP = 99,      // Stop_Quit, or the run stopped itself
};

// The state of the running search, kept between runs so that a restart
// continues from it. Conformers are numbered from 1 in storage order.
struct KqfxRun {
    char tmpfile[256], rmsfile[256], pkmfile[256], rstfile[256];
    int nheavy;        // atoms with more than one neighbour
    int nsearched;     // entries of Bond after the ring bonds were added
    int movekind;      // 1 torsion move, 2 Cartesian kick
    int hybridflag;    // an angle collapsed in the last minimization
    float elimit;
    int nminimized;    // minimizations done (the starting structure counts)
    int nfound;        // conformers kept in tmpfile
    int iprevlow;
    int ilowest;       // number of the lowest conformer in tmpfile
    int ilowrec;       // its storage number (for the stop test)
    int ndup;          // duplicates in a row
    int nhigh;         // highest ndup shown
    int lastresult;    // result of the last structure (texts: search_result_text)
    int nrecords;      // conformers stored in rmsfile
    int ilastfound;    // conformer stored or duplicated last
    int lastnewmin;    // nminimized when the last conformer was kept
    std::array<int, KQFX_MAXCONF + 1> timesfound;
    double emin, ecur, espare;
    std::array<float, KQFX_MAXCONF + 1> confE, confHf, confDip, confIx, confIy, confIz;
    int searchended;
    int kqfxstatus;
    int nfailures;     // pre-check failures in a row
    int tmove;         // moves made since the loop began (Method 3 alternates on it)
    int ncontactbad;   // close 1,5 contacts of the starting structure
    int lowfoundat;    // nminimized when the lowest energy was last lowered
};
extern KqfxRun kqfxrun;

// The restart switch: 1 continues a stopped search.
extern int kqfx_restart_mode;

// --- settings and job file -------------------------------------------------
// The settings, the run state, the restart switch and the move generator as
// at start-up (no structure is looked at).
void reset_kqfx();
void set_kqfx_defaults();
// Empties every ring to search (count, atoms, closure, ring bonds).
void clear_search_rings();
void set_restart_mode(int v);
void set_kqfx_status(int s);
int get_kqfx_status();
// Writes the job keyword file to outdir\outname and the starting structure
// to outdir\<jobname>.vrx. When outname is itself <jobname>.vrx the keyword
// file goes to <jobname>.job instead, so neither overwrites the other.
// Empty on success, else the message (nothing written).
std::string write_kqfx_job();
// Reads the job file indir\inname and loads its starting structure. A file
// that is too large, damaged, over a capacity or naming files outside its
// folder is refused with the message returned; kqfxset and the structure
// are then unchanged.
std::string read_kqfx_job();
// Writes the current structure to outdir\<jobfile> (outname becomes
// jobfile); empty on success, else the message.
std::string write_job_structure();
// The job-file text of kqfxset (what write_kqfx_job writes) and its parser
// into a settings record (what read_kqfx_job reads); ffsel_out gets "FF".
std::string format_kqfx_job(int ffsel);
std::string parse_kqfx_job(const std::string& text, KqfxSet& out, int& ffsel_out);

int is_multiple_bond(int a, int b, int* step);
int is_ring_bond(int a, int b, int mark);
// Removes the entry (a, b), in that order, from Bond; an absent pair changes nothing.
void remove_search_bond(int a, int b);

// --- the move generator ----------------------------------------------------
// The runtime-style generator of the moves: state * 1103515245 + 12345,
// values bits 16..30 (0..32767).
void kqfx_srand(uint32_t seed);
int kqfx_rand();
uint32_t kqfx_rand_state();
void kqfx_set_rand_state(uint32_t state);

// --- moves and pre-checks (the saved geometry lives in the run's vectors) ---
void kqfx_save_geometry();
void kqfx_restore_geometry();
void move_torsions();
void kick_atoms();
int precheck_structure();
int check_chirality(int mode);
int check_double_bonds(int mode);
int check_contacts(int mode);
int check_coincident_atoms();

// --- bookkeeping ---------------------------------------------------------
// The counters, lowest-conformer marks and duplicate counts of a fresh search.
void start_search_bookkeeping();
int accept_conformer();
// Keeps the conformer just accepted: appends it (or starts the work file) as
// number nfound + 1 and, when its energy is below emin, makes it the lowest
// (emin, ilowest, ilowrec). True when it became the lowest.
bool keep_conformer(bool append);
// Offers the structure just minimized and measured: kept when it is new,
// within the energy window and not below floor. False when the saved
// coordinates are to come back (a duplicate, a rejected isomer, below
// floor, or more than 20 kcal/mol above the lowest).
bool offer_conformer(double floor);
// Minimizes the structure just made as a search does (early stop, the
// collapsed-angle mark into hybridflag) and measures it; counts it. True
// when Escape was pressed during the minimization.
bool minimize_search_structure();
int find_duplicate(int mode, int* k);
int test_search_stop();

// --- comparison and sorting ----------------------------------------------
// Rows 1..natom of x, y, z (row 0 unused).
int compare_conformers(double (*current)[3], double (*stored)[3]);
// The orderings of the bonded heavy atoms (not hydrogens, not lone pairs) that map
// the structure's bond graph onto itself, element and attached hydrogens
// kept (bond orders and formal charges not: a Kekule ring turned over and a
// nitro group turned are the same conformer): perm[i] is the atom that atom i stands for (perm[0]
// unused, hydrogens map to themselves). The identity comes first. More than
// `cap` orderings (or a search too long to finish) give the identity alone.
std::vector<std::vector<int>> heavy_atom_automorphisms(int cap);
double pair_rms(int n, const int (*pairs)[2], double (*current)[3], double (*stored)[3]);
void lsq_superpose(int n, const int (*pairs)[2], double (*current)[3], double (*stored)[3]);
void refine_rotation(int n, const int (*pairs)[2], double (*current)[3], double (*stored)[3]);
extern int eigfail;
// Writes the structures of outdir\tmpname whose energy lies within Ewindow
// of the lowest, lowest first, to outdir\resultname, renumbered. Returns the
// number written; empty string or the message in *err.
int sort_conformers(const char* tmpname, const char* resultname, std::string* err = nullptr);

// --- restart, include seeding, second cycle --------------------------------
std::string write_kqfx_restart();
std::string read_kqfx_restart();
std::string format_kqfx_restart();
std::string parse_kqfx_restart(const std::string& text, KqfxSet& set, KqfxRun& run, uint32_t& rng);
// How a search ended, for the command that ran it: the message to show (may
// be empty) and whether the lowest conformer, now the current structure, is
// to be minimized and reported (run_calculation with quietflag set).
struct KqfxOutcome {
    int status = 0;            // kqfxstatus at the end
    std::string message, caption;
    bool done = false;         // the message reports work completed, not a fault
    bool reminimize = false;
    int minimized = 0;         // minimizations of the search loop's run
    int lowest_at = 0;         // of them, the one that found the lowest energy
    double emin = 0.0;         // the lowest energy the loop found
};
int setup_second_cycle();
std::string seed_from_include_file();
KqfxOutcome run_second_cycle();

// Continues the search paused in the restart file indir\inname: reads it,
// loads its starting structure (the structure at the pause) and runs on.
// A refused file changes nothing and its message is the outcome's.
KqfxOutcome restart_kqfx_search();
// Its first half: reads the restart file and loads the paused structure;
// empty on success, else the message (the restart switch is then 0).
std::string load_kqfx_restart();
void apply_restart_coordinates();

// --- the run -----------------------------------------------------------------
KqfxOutcome run_kqfx_search();
void search_conformers();
// The conformer just minimized: energy, heat of formation, dipole and
// moments of inertia into the run state (ecur) and molprops.
void measure_conformer();
// Sets or clears the H-bond and pi marks by Hbond and Dopi.
void set_search_marks();

// --- shared by the searches ----------------------------------------------------
// Appends (or starts) the work file tmpfile with the current structure,
// titled by fmt with number, energy and heat of formation.
void write_to_tmp(bool append, const char* fmt, int number, double e, double hf);
// Loads the first structure of outdir\name as the current one, typed, marked
// and shown; false when it cannot be read.
bool load_result(const char* name);
// The minimizer's early-stop settings for a search minimization.
void set_minimizer_stop();
// tmpfile, rmsfile, pkmfile and rstfile named after the job.
void set_job_file_names();
// Copies text into a fixed name field, cut to fit.
template <std::size_t N>
void set_field(char (&dst)[N], const std::string& text)
{
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(dst, n);
    dst[n] = '\0';
}

// Text of a lastresult code as the progress window shows it ("" for others).
const char* search_result_text(int code);
