// The conformer-search dialogs' work on kqfxset.
#include "shell/kqfxsetup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/setup/rings.h"
#include "graphics/styles.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/kqfx.h"
#include "ui/filedialogs.h"
#include "ui/menu.h"
#include "ui/msgbox.h"

// Carries out what the conformer-search dialogs ask for: control ids come in, the shared settings
// kqfxset change, and the controls are filled again from those settings. Four of the dialogs pair
// an init routine, which must run first, with a command routine whose return value tells the
// caller whether to stay open, close or start a run. The ring dialog moves rings out of kqfxset
// into the slots of kqfx_ringwork when it opens and stores them back on OK. The bond dialog
// instead writes to kqfxset at once and keeps the matching text rows in kqfx_bondlists.
KqfxRingWork kqfx_ringwork;
KqfxBondLists kqfx_bondlists;

namespace {

constexpr const char* SETUP_CAPTION = "KQFX Setup";
constexpr std::size_t RINGS = KQFX_MAXRINGS;

// Turns an int index into the unsigned type the arrays take. There is no range check: -1 would
// become a huge index, so callers must pass 0 or more.
std::size_t z(int i) { return static_cast<std::size_t>(i); }

void show_int(DlgHandle dlg, int id, int v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", v);
    set_dlg_text(dlg, id, buf);
}

void show_float(DlgHandle dlg, int id, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", v);
    set_dlg_text(dlg, id, buf);
}

// The number in the first n characters of a box (prefix parsing: no number gives 0).
double box_double(DlgHandle dlg, int id, int n)
{
    char buf[256];
    // The count handed over includes the ending zero, hence n + 1; n must stay below 256 to fit
    // buf.
    get_dlg_text(dlg, id, buf, n + 1);
    return dlg_text_to_double(buf);
}

int box_int(DlgHandle dlg, int id, int n)
{
    char buf[256];
    get_dlg_text(dlg, id, buf, n + 1);
    return dlg_text_to_int(buf);
}

void show_method(DlgHandle dlg)
{
    static const int ids[] = {112, 113, 114};
    const int m = kqfxset.Method;
    // Methods 1 to 3 map to radios 112 to 114, so method 2 checks 113. A value outside that range
    // passes 0, which is none of the three ids.
    check_radio(dlg, ids, m >= 1 && m <= 3 ? 111 + m : 0, 3);
}

void show_setup_fields(DlgHandle dlg)
{
    set_dlg_text(dlg, 101, kqfxset.jobname);
    set_dlg_text(dlg, 131, kqfxset.Comment);
    show_float(dlg, 103, static_cast<double>(kqfxset.Ewindow));
    show_float(dlg, 121, static_cast<double>(kqfxset.Ewindow2));
    show_method(dlg);
}

void clear_ring_work() { kqfx_ringwork = KqfxRingWork{}; }

// Every ring to search, in kqfxset and in the ring dialog's working copy.
void clear_rings()
{
    clear_search_rings();
    clear_ring_work();
}

// Run Kqfx and Save Job: refused without a ring or bond unless the atoms
// are kicked; Coordinates alone clears the rings and bonds.
bool search_has_something()
{
    KqfxSet& s = kqfxset;
    if (s.NumRings <= 0 && s.NumBonds <= 0 && s.Method != 2) {
        // The list of bonds to search starts empty: the line under the
        // system's own says where to choose them.
        show_error("You must have at least one bond or ring to search in KQFX!\n"
                   "Setup Bonds, then Select All, searches every rotatable bond; Setup Rings adds a ring. "
                   "Search On: Coordinates needs neither.",
                   SETUP_CAPTION);
        return false;
    }
    // Method 2 passes the test above with nothing listed, so leftover rings and bonds are dropped
    // here before a job is saved or run. The text rows in kqfx_bondlists can stay, because
    // kqfx_bonds_init rebuilds them from kqfxset.
    if (s.Method == 2) {
        clear_rings();
        s.NumBonds = 0;
    }
    return true;
}

// Derives three file names from the job name: "but" gives but.vrx, but1.vrx and but2.vrx. The
// format caps the name at 250 characters before the suffix is added, and snprintf keeps each
// result within its buffer.
void set_result_names()
{
    KqfxSet& s = kqfxset;
    std::snprintf(s.jobfile, sizeof s.jobfile, "%.250s.vrx", s.jobname);
    std::snprintf(s.result1, sizeof s.result1, "%.250s1.vrx", s.jobname);
    std::snprintf(s.result2, sizeof s.result2, "%.250s2.vrx", s.jobname);
}

bool bonded(int a, int b)
{
    // Atom numbers start at 1, so 0 and numbers above natom are refused before atoms is indexed.
    // It also means an empty neighbour entry of 0 can't match b.
    if (a < 1 || a > natom || b < 1 || b > natom)
        return false;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return true;
    return false;
}

int first_free_substr()
{
    for (int k = 0; k < MAXSUBSTR; ++k)
        if (!substr.used[k])
            return k;
    return MAXSUBSTR - 1;
}

// Rows of the bond lists: "%d %d   %d".
std::string bond_row(int a, int b, int step)
{
    char buf[64];
    // kqfx_bonds_command reads the atoms back out of this text with sscanf, so they must remain
    // the first two numbers of the row.
    std::snprintf(buf, sizeof buf, "%d %d   %d", a, b, step);
    return buf;
}

// Appends a bond to search; false when Bond is full (a message said so).
bool append_search_bond(int a, int b, int step)
{
    KqfxSet& s = kqfxset;
    if (s.NumBonds >= KQFX_MAXBONDS) {
        show_error("KQFX can search on at most 50 bonds", SETUP_CAPTION);
        return false;
    }
    // The setting and its text row are added together; adding one without the other would make the
    // list show something else than what is searched.
    s.Bond[z(s.NumBonds++)] = {a, b, step};
    kqfx_bondlists.search.push_back(bond_row(a, b, step));
    return true;
}

// The pairs of a list of picked atoms (0 pairs skipped, the first
// non-bonded pair ends it), appended as bonds to search.
void append_picked_pairs(const int* list, int n)
{
    // Steps through the list two at a time: picks 2, 3, 5, 6 give the pairs 2-3 and 5-6. With 2,
    // 3, 5 and zeros after them, the second pair is 5-0 and is skipped, so an odd last pick adds
    // nothing.
    for (int k = 0; k + 1 < n; k += 2) {
        const int a = list[k], b = list[k + 1];
        if (a == 0 || b == 0)
            continue;
        if (!bonded(a, b))
            return;
        int step = 0;
        get_torsion_step(a, b, &step);
        int ignore = 0;
        // A multiple bond is still added to the list, but with step 0 instead of the torsion step
        // found above.
        if (is_multiple_bond(a, b, &ignore))
            step = 0;
        if (!append_search_bond(a, b, step))
            return;
    }
}

// Edit > Select All: every atom selected in number order. Its atoms taken
// two by two are no bonds the user picked (for butane they are the bonds
// 1-2 and 3-4 to the methyl groups, not the rotatable 2-3).
bool whole_structure_selected()
{
    // A selection counts as whole only when entry i holds atom i for all atoms. Picking 2 and then
    // 3 puts 2 in the first entry, so the test fails at once and the picks are used as a pair.
    if (natom < 2)
        return false;
    for (int i = 1; i <= natom; ++i)
        if (selected[static_cast<std::size_t>(i)] != i)
            return false;
    return true;
}

} // namespace

// --- set-up dialog -----------------------------------------------------------

void kqfx_setup_init(DlgHandle dlg)
{
    // Seeding with a fixed number puts the generator in the same state at each opening of the
    // dialog.
    kqfx_srand(71321u);
    std::snprintf(indir, sizeof indir, "%s", outdir);
    set_kqfx_defaults();
    // The ring slots live outside kqfxset, so restoring the defaults doesn't empty them; left
    // alone, kqfx_rings_init would show the old rings again.
    clear_ring_work();
    // set_kqfx_defaults names the job after the output file.
    show_setup_fields(dlg);
}

void kqfx_setup_edit(DlgHandle dlg, int id)
{
    KqfxSet& s = kqfxset;
    switch (id) {
    // Copies the box straight into the settings while the user types. The limit counts the ending
    // zero, so a job name holds at most 29 characters and a comment 63.
    case 101: get_dlg_text(dlg, 101, s.jobname, 30); break;
    case 131: get_dlg_text(dlg, 131, s.Comment, 64); break;
    case 103: s.Ewindow = static_cast<float>(box_double(dlg, 103, 7)); break;
    case 121: s.Ewindow2 = static_cast<float>(box_double(dlg, 121, 7)); break;
    default: break;
    }
}

void kqfx_setup_show_counts(DlgHandle dlg)
{
    show_int(dlg, 105, kqfxset.NumRings);
    show_int(dlg, 108, kqfxset.NumBonds);
}

int kqfx_setup_command(DlgHandle dlg, int id)
{
    KqfxSet& s = kqfxset;
    switch (id) {
    case 112:
    case 113:
    case 114:
        // Radio ids 112 to 114 become methods 1 to 3, the reverse of the mapping in show_method.
        s.Method = id - 111;
        show_method(dlg);
        return KQA_STAY;
    case 110:
        if (!search_has_something())
            return KQA_STAY;
        // The job name names every file of the run: without one they
        // would be ".vrx", ".rst" and the like.
        if (std::strspn(s.jobname, " \t") == std::strlen(s.jobname)) {
            // An empty name ends up here too, since both lengths compared above are then 0.
            show_error("Enter a job name: it names the files of the search", SETUP_CAPTION);
            return KQA_STAY;
        }
        // The file names are built at the last moment, so they follow the job name as it stands
        // when the run starts.
        set_result_names();
        return KQA_RUN;
    case 118: {
        if (!search_has_something())
            return KQA_STAY;
        const std::string err = write_kqfx_job();
        if (!err.empty())
            show_error(err.c_str(), SETUP_CAPTION);
        return KQA_STAY;
    }
    case 119: {
        // Without a chosen file the settings stay as they are.
        if (choose_batch_input() != 1)
            return KQA_STAY;
        const std::string err = read_kqfx_job();
        if (!err.empty()) {
            show_error(err.c_str(), SETUP_CAPTION);
            return KQA_STAY;
        }
        // The job read may have changed the settings behind the controls, so the fields and both
        // counts are shown afresh.
        show_setup_fields(dlg);
        kqfx_setup_show_counts(dlg);
        return KQA_STAY;
    }
    case 122:
        set_result_names();
        s.Ewindow2 = static_cast<float>(box_double(dlg, 121, 7));
        // The second cycle runs with a single energy window: the number in box 121 goes into both
        // settings and replaces the earlier Ewindow.
        s.Ewindow = s.Ewindow2;
        return KQA_SECOND;
    case 124: {
        if (choose_restart_input() != 1) {
            // Giving up the file choice also switches restart mode off.
            set_restart_mode(0);
            return KQA_STAY;
        }
        const std::string err = load_kqfx_restart();
        if (!err.empty()) {
            show_error(err.c_str(), SETUP_CAPTION);
            return KQA_STAY;
        }
        return KQA_RESTART;
    }
    case 2: return KQA_CLOSE;
    default: return KQA_STAY;
    }
}

// --- options dialog ----------------------------------------------------------

namespace {

// Ties a check box to an int member of KqfxSet through a member pointer. Init and command both
// walk the table below, so a plain on/off option needs just one more row there.
struct CheckField {
    int id;
    int KqfxSet::*field;
};
constexpr CheckField OPTION_CHECKS[] = {
    {102, &KqfxSet::Chig}, {125, &KqfxSet::Hbond}, {103, &KqfxSet::Dopi},  {104, &KqfxSet::Bad15},
    {105, &KqfxSet::Lnant}, {107, &KqfxSet::Ecut}, {131, &KqfxSet::Hybrid},
};

// Force-field radios, their codes and the Force Field menu commands.
struct FFRadio {
    int id, ff, command;
};
constexpr FFRadio FF_RADIOS[] = {
    {132, FF_QFX, CMD_FF_QFX},       {133, FF_MM3, CMD_FF_MM3},       {134, FF_MMFF94, CMD_FF_MMFF94},
    {135, FF_OPLSUA, CMD_FF_OPLSUA}, {136, FF_OPLSAA, CMD_FF_OPLSAA},
};

void show_ff_radio(DlgHandle dlg)
{
    // The fives here must match the number of rows in FF_RADIOS; another force field needs them
    // raised too. If the current force field is in no row, chosen stays 0.
    int ids[5], chosen = 0;
    for (int k = 0; k < 5; ++k) {
        ids[k] = FF_RADIOS[k].id;
        if (FF_RADIOS[k].ff == ffchoice.ffsel)
            chosen = ids[k];
    }
    check_radio(dlg, ids, chosen, 5);
}

void show_heat_radio(DlgHandle dlg)
{
    static const int ids[] = {108, 109};
    check_radio(dlg, ids, kqfxset.Heat == 1 ? 109 : 108, 2);
}

void show_include(DlgHandle dlg)
{
    set_dlg_text(dlg, 130, kqfxset.includeflag == 1 ? kqfxset.includefile : "No");
}

} // namespace

void kqfx_options_init(DlgHandle dlg)
{
    const KqfxSet& s = kqfxset;
    for (const CheckField& c : OPTION_CHECKS)
        set_dlg_check(dlg, c.id, s.*c.field ? 1 : 0);
    show_heat_radio(dlg);
    show_ff_radio(dlg);
    show_float(dlg, 111, static_cast<double>(s.BoltzTemp));
    show_float(dlg, 113, static_cast<double>(s.CRMS));
    show_float(dlg, 124, static_cast<double>(s.Ecutoff));
    show_int(dlg, 115, s.Seed);
    show_int(dlg, 117, s.stop);
    show_int(dlg, 120, s.dup);
    show_int(dlg, 122, s.min);
    show_int(dlg, 128, s.max);
    show_include(dlg);
}

int kqfx_options_command(DlgHandle dlg, int id)
{
    KqfxSet& s = kqfxset;
    // Check boxes and force-field radios change the settings as soon as they are clicked, while
    // the number boxes are read when the dialog ends.
    for (const CheckField& c : OPTION_CHECKS) {
        if (c.id == id) {
            s.*c.field = s.*c.field ? 0 : 1;
            set_dlg_check(dlg, id, s.*c.field);
            // hbondopt is a separate global that has to follow the Hbond setting whenever this box
            // is clicked.
            if (id == 125)
                hbondopt = s.Hbond ? 1 : 0;
            return -1;
        }
    }
    for (const FFRadio& r : FF_RADIOS) {
        if (r.id == id) {
            ffchoice.ffsel = r.ff;
            show_ff_radio(dlg);
            return -1;
        }
    }
    switch (id) {
    case 108:
    case 109:
        s.Heat = s.Heat ? 0 : 1;
        show_heat_radio(dlg);
        return -1;
    case 129:
        // Answering yes but choosing no file leaves the earlier include setting untouched. Another
        // answer clears just the flag; the stored file name stays but show_include then displays
        // "No".
        if (ask_yes_no("Include File?", "KQFX Options") == 1) {
            if (choose_batch_input() == 1) {
                std::snprintf(s.includefile, sizeof s.includefile, "%s", inname);
                s.includeflag = 1;
                s.includefmt = infmt;
            }
        } else {
            s.includeflag = 0;
        }
        show_include(dlg);
        return -1;
    case 1: {
        // The three numbers go into locals first and are checked before a setting is written, so a
        // refused entry leaves all of them as they were.
        const float temp = static_cast<float>(box_double(dlg, 111, 9));
        const float crms = static_cast<float>(box_double(dlg, 113, 9));
        const float ecut = static_cast<float>(box_double(dlg, 124, 9));
        // Written as a negated comparison so that a value that is not a number is refused along
        // with 0 and negatives. An empty box reads as 0 and is refused as well.
        if (!(temp > 0.0f)) {
            show_error("The Boltzmann temperature must be above 0 K.", "KQFX Options");
            return -1;
        }
        if (crms < 0.0f || ecut < 0.0f) {
            show_error("The cutoff distance and energy may not be negative.", "KQFX Options");
            return -1;
        }
        s.BoltzTemp = temp;
        s.CRMS = crms;
        s.Ecutoff = ecut;
        s.Seed = box_int(dlg, 115, 9);
        s.stop = box_int(dlg, 117, 9);
        s.dup = box_int(dlg, 120, 9);
        s.min = box_int(dlg, 122, 9);
        s.max = box_int(dlg, 128, 9);
        // The Force Field menu is brought into line on OK: the command of the chosen force field
        // gets the tick and the others lose theirs.
        for (const FFRadio& r : FF_RADIOS)
            check_menu_item(r.command, r.ff == ffchoice.ffsel ? 1 : 0);
        return 1;
    }
    case 2: {
        // Cancel still takes over a temperature above 0; the other number boxes are ignored.
        const float temp = static_cast<float>(box_double(dlg, 111, 9));
        if (temp > 0.0f)
            s.BoltzTemp = temp;
        return 0;
    }
    default: return -1;
    }
}

// --- comparison dialog ---------------------------------------------------------

std::vector<int> parse_atom_list(const char* text)
{
    std::vector<int> out;
    std::string item;
    for (const char* p = text;; ++p) {
        // The ending zero is treated as a separator as well, so the last item is stored before the
        // loop ends. "1, 2,,5" gives 1, 2 and 5, because an empty item between separators adds
        // nothing.
        if (*p == '\0' || *p == ' ' || *p == ',' || *p == '\t') {
            if (!item.empty())
                out.push_back(dlg_text_to_int(item.c_str()));
            item.clear();
            if (*p == '\0')
                break;
        } else {
            item += *p;
        }
    }
    return out;
}

void kqfx_compare_init(DlgHandle dlg)
{
    const KqfxSet& s = kqfxset;
    static const int comp_ids[] = {100, 101, 102, 103, 104, 105, 106};
    const int c = 100 + s.Comp;
    // A Comp outside 0 to 6 shows the first radio without changing the setting itself. The two
    // pairs below instead pass 0 when their value is neither 0 nor 1.
    check_radio(dlg, comp_ids, c >= 100 && c <= 106 ? c : 100, 7);
    static const int met1[] = {110, 111};
    static const int met2[] = {113, 114};
    check_radio(dlg, met1, s.Compmet == 1 ? 111 : s.Compmet == 0 ? 110 : 0, 2);
    check_radio(dlg, met2, s.Compmet2 == 1 ? 114 : s.Compmet2 == 0 ? 113 : 0, 2);
    set_dlg_text(dlg, 107, "");
}

int kqfx_compare_command(DlgHandle dlg, int id)
{
    KqfxSet& s = kqfxset;
    if (id >= 100 && id <= 106) {
        s.Comp = id - 100;
        static const int comp_ids[] = {100, 101, 102, 103, 104, 105, 106};
        check_radio(dlg, comp_ids, id, 7);
        return -1;
    }
    switch (id) {
    case 110:
    case 111: {
        s.Compmet = id - 110;
        static const int met1[] = {110, 111};
        check_radio(dlg, met1, id, 2);
        return -1;
    }
    case 113:
    case 114: {
        s.Compmet2 = id - 113;
        static const int met2[] = {113, 114};
        check_radio(dlg, met2, id, 2);
        return -1;
    }
    case 1: {
        // The atom list matters for comparison 5 alone; the other choices close the dialog and
        // leave the stored list unchanged.
        if (s.Comp != 5)
            return 1;
        char buf[161];
        get_dlg_text(dlg, 107, buf, sizeof buf);
        const std::vector<int> list = parse_atom_list(buf);
        if (list.empty()) {
            show_error("Enter the numbers of the atoms to compare.", "KQFX Compare");
            return -1;
        }
        if (list.size() > static_cast<std::size_t>(KQFX_MAXCOMPA)) {
            show_error("At most 50 atoms can be compared.", "KQFX Compare");
            return -1;
        }
        // Each number is checked before CompA is touched, so a refused list leaves the earlier one
        // intact.
        for (int a : list) {
            if (a < 1 || a > natom) {
                char msg[96];
                std::snprintf(msg, sizeof msg, "Atom %d is not in the structure.", a);
                show_error(msg, "KQFX Compare");
                return -1;
            }
        }
        // Zeroing first removes the tail of a longer earlier list.
        s.CompA.fill(0);
        s.nCompA = static_cast<int>(list.size());
        for (std::size_t k = 0; k < list.size(); ++k)
            s.CompA[k] = list[k];
        return 1;
    }
    default: return -1;
    }
}

// --- ring dialog ---------------------------------------------------------------

namespace {

struct SlotIds {
    int size, atoms, c1, c2, dist, ang;
};
// Ids run in blocks of five per slot, except the second closure atom, which has its own run from
// 135. Slot 0 uses 104, 105, 106, 107, 108 and 135; slot 3 uses 119 to 123 and 138. The clear
// buttons follow at 124 to 127.
SlotIds slot_ids(int s) { return {104 + 5 * s, 105 + 5 * s, 106 + 5 * s, 135 + s, 107 + 5 * s, 108 + 5 * s}; }

void show_slot(DlgHandle dlg, int s)
{
    const KqfxRingSlot& w = kqfx_ringwork.slot[s];
    const SlotIds ids = slot_ids(s);
    show_int(dlg, ids.size, w.size);
    std::string list;
    for (int k = 0; k < w.size && k < KQFX_MAXRINGSIZE; ++k)
        list += std::to_string(w.atoms[k]) + " ";
    set_dlg_text(dlg, ids.atoms, list.c_str());
    // Entries 1 and 2 of closure are the two atoms of the closure bond; entries 0 and 3 are their
    // neighbours and have no box.
    show_int(dlg, ids.c1, w.closure[1]);
    show_int(dlg, ids.c2, w.closure[2]);
    show_float(dlg, ids.dist, static_cast<double>(w.dist));
    show_int(dlg, ids.ang, static_cast<int>(w.ang1));
}

void clear_slot(DlgHandle dlg, int s)
{
    // Size 0 is what marks a slot as free. The count in kqfx_ringwork.used is left to the caller.
    kqfx_ringwork.slot[s] = KqfxRingSlot{};
    const SlotIds ids = slot_ids(s);
    for (int id : {ids.size, ids.atoms, ids.c1, ids.c2, ids.dist, ids.ang})
        set_dlg_text(dlg, id, "");
}

void add_ring(DlgHandle dlg)
{
    KqfxRingWork& w = kqfx_ringwork;
    if (w.selected < 0 || w.selected >= rings.nring)
        return;
    if (w.used >= 4) {
        show_error("Error. KQFX can only search on four rings", SETUP_CAPTION);
        return;
    }
    // Takes the first free slot, not the one after the last: with slots 0 and 2 filled, the new
    // ring goes into slot 1.
    int s = 0;
    while (s < 4 && w.slot[s].size != 0)
        ++s;
    if (s == 4)
        return;
    const int r = w.selected;
    const int size = std::min(rings.ringsize[z(r)], KQFX_MAXRINGSIZE);
    KqfxRingSlot& slot = w.slot[s];
    slot = KqfxRingSlot{};
    slot.size = size;
    for (int k = 0; k < size; ++k)
        slot.atoms[k] = rings.ringatoms[z(r)][z(k)];
    // Starting values depend on ring size: up to 4 atoms the distance is 0.5, from 5 to 24 it is
    // 1.6, above that 5.0. The step is 30 up to 8 atoms and 15 beyond, so a six-ring gets 1.6 and
    // 30.
    slot.dist = size <= 4 ? 0.5f : size > 24 ? 5.0f : 1.6f;
    slot.ang1 = slot.ang2 = 120.0f;
    slot.step = size > 8 ? 15.0f : 30.0f;
    // The first two ring atoms are offered as the closure bond. The user may type others, and
    // store_ring then works out the neighbours from the ring order.
    slot.closure[0] = 0;
    slot.closure[1] = slot.atoms[0];
    slot.closure[2] = slot.atoms[1];
    slot.closure[3] = size > 2 ? slot.atoms[2] : 0;
    show_slot(dlg, s);
    set_dlg_text(dlg, slot_ids(s).ang, "120");
    ++w.used;
}

// Builds the ring of slot s as ring r of kqfxset; false after the message.
bool store_ring(DlgHandle dlg, int s, int r)
{
    KqfxSet& k = kqfxset;
    const KqfxRingSlot& w = kqfx_ringwork.slot[s];
    const SlotIds ids = slot_ids(s);
    const int n = w.size;
    k.RingSize[z(r)] = n;
    // ringatoms is indexed by position first and ring second. Positions past the ring's end are
    // zeroed so that nothing of a longer earlier ring remains.
    for (int p = 0; p < KQFX_MAXRINGSIZE; ++p)
        k.ringatoms[z(p)][z(r)] = p < n ? w.atoms[p] : 0;
    // Distance, angle and closure atoms come from the boxes, so typed changes count; the ring's
    // atoms and step come from the slot. The one angle box fills both closure angles.
    k.Clo_Dist[z(r)] = static_cast<float>(box_double(dlg, ids.dist, 9));
    const float ang = static_cast<float>(box_double(dlg, ids.ang, 9));
    k.Clo_Ang[0][z(r)] = k.Clo_Ang[1][z(r)] = ang;
    k.RngReso[z(r)] = static_cast<int>(w.step);
    const int c1 = box_int(dlg, ids.c1, 9), c2 = box_int(dlg, ids.c2, 9);
    int step = 0;
    // The closure bond must be a bond of the ring: two neighbours in ring order.
    int at = -1;
    bool reverse = false;
    if (n >= 3 && get_torsion_step(c1, c2, &step) == 1) {
        for (int p = 0; p < n; ++p) {
            // The modulo joins the last atom to the first, so the bond that closes the list is
            // accepted as well.
            const int a = w.atoms[p], b = w.atoms[(p + 1) % n];
            if (a == c1 && b == c2) {
                at = p;
                break;
            }
            if (a == c2 && b == c1) {
                at = p;
                reverse = true;
                break;
            }
        }
    }
    if (at < 0) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "Ring %d does not contain a valid closure bond.", s + 1);
        show_error(msg, SETUP_CAPTION);
        return false;
    }
    // The ring order rotated so that it starts c1, c2 (forward) or ends c2, c1 (reverse).
    int order[KQFX_MAXRINGSIZE];
    // For a ring 1 to 6 closed at 3-4, at is 2 and the order becomes 3 4 5 6 1 2. Clo_Bond is then
    // 2, 3, 4, 5 and Clo_Dihed 1 and 6: the closure bond, its neighbours, and the next atoms
    // outward.
    if (!reverse) {
        for (int p = 0; p < n; ++p)
            order[p] = w.atoms[(at + p) % n];
        k.Clo_Bond[0][z(r)] = order[n - 1];
        k.Clo_Bond[1][z(r)] = order[0];
        k.Clo_Bond[2][z(r)] = order[1];
        k.Clo_Bond[3][z(r)] = order[2 % n];
        k.Clo_Dihed[0][z(r)] = order[n - 2];
        k.Clo_Dihed[1][z(r)] = order[3 % n];
    } else {
        // at holds c2, at+1 holds c1: put c1 last and c2 last but one.
        for (int p = 0; p < n; ++p)
            order[p] = w.atoms[(at + 2 + p) % n];
        // The same ring closed at 4-3 is ordered 5 6 1 2 3 4, which gives Clo_Bond 5, 4, 3, 2 and
        // Clo_Dihed 6 and 1, the mirror image of the forward case.
        k.Clo_Bond[0][z(r)] = order[0];
        k.Clo_Bond[1][z(r)] = order[n - 1];
        k.Clo_Bond[2][z(r)] = order[n - 2];
        k.Clo_Bond[3][z(r)] = order[n - 3];
        k.Clo_Dihed[0][z(r)] = order[1];
        // Adding n keeps the index from going negative for a three-membered ring, where n - 4 is
        // -1 and the result is 2.
        k.Clo_Dihed[1][z(r)] = order[(n - 4 + n) % n];
    }
    for (int p = 0; p < n; ++p)
        k.ringatoms[z(p)][z(r)] = order[p];
    // Rings must be stored in rising order of r, since the count is simply set to the latest one.
    k.NumRings = r + 1;
    return true;
}

// The searchable bonds of each ring, with the closure bond broken while
// the other rings are looked for.
void build_ring_bonds()
{
    KqfxSet& k = kqfxset;
    const int mark = first_free_substr();
    for (int r = 0; r < k.NumRings; ++r) {
        const int c1 = k.Clo_Bond[1][z(r)], c2 = k.Clo_Bond[2][z(r)];
        k.nringbonds[z(r)] = 0;
        // With its closure bond open this ring no longer counts as one, so a bond that
        // is_ring_bond still reports belongs to some other ring and gets step 0 below.
        break_bond(c1, c2);
        const int n = k.RingSize[z(r)];
        // The pair from last atom back to first is not visited. Nothing is lost, because one end
        // of the stored order is a closure atom and that pair would be skipped anyway.
        for (int p = 0; p + 1 < n; ++p) {
            const int a = k.ringatoms[z(p)][z(r)], b = k.ringatoms[z(p + 1)][z(r)];
            // Bonds touching a closure atom are left out. In the order 3 4 5 6 1 2 with closure
            // 3-4, the bonds 5-6, 6-1 and 1-2 remain.
            if (a == c1 || a == c2 || b == c1 || b == c2)
                continue;
            // Despite its name this looks at connections, not at the element: it is true when an
            // atom has more than one neighbour, not counting entries whose bond order is 9.
            auto heavy = [](int i) {
                int m = 0;
                for (int q = 0; q < MAXIAT; ++q)
                    if (atoms[i].iat[q] != 0 && atoms[i].bo[q] != 9)
                        ++m;
                return m > 1;
            };
            if (!heavy(a) || !heavy(b) || k.nringbonds[z(r)] >= KQFX_MAXRINGSIZE)
                continue;
            int step = k.RngReso[z(r)];
            if (is_ring_bond(a, b, mark))
                step = 0;
            is_multiple_bond(a, b, &step);
            k.ringbonds[z(r)][z(k.nringbonds[z(r)]++)] = {a, b, step};
        }
        // The bond goes back before the next ring is handled, so that each ring is examined with
        // just its own closure bond open.
        make_bond(c1, c2, 1);
    }
    place_hydrogens();
}

} // namespace

void kqfx_rings_init(DlgHandle dlg)
{
    KqfxRingWork& w = kqfx_ringwork;
    // Rows are added in the order of rings, so the row number chosen later serves add_ring
    // directly as the ring index.
    w.selected = -1;
    w.found.clear();
    for (int r = 0; r < rings.nring; ++r) {
        const auto& a = rings.ringatoms[z(r)];
        char buf[160];
        if (rings.ringsize[z(r)] >= 6)
            std::snprintf(buf, sizeof buf, "%d - %d %d %d %d %d %d", rings.ringsize[z(r)], a[0], a[1], a[2], a[3],
                          a[4], a[5]);
        else
            std::snprintf(buf, sizeof buf, "%d - %d %d %d %d %d", rings.ringsize[z(r)], a[0], a[1], a[2], a[3], a[4]);
        w.found.emplace_back(buf);
    }
    KqfxSet& k = kqfxset;
    if (k.NumRings > 0) {
        w.used = 0;
        for (int r = 0; r < k.NumRings && r < 4; ++r) {
            KqfxRingSlot& slot = w.slot[r];
            slot = KqfxRingSlot{};
            slot.size = std::min(k.RingSize[z(r)], KQFX_MAXRINGSIZE);
            for (int p = 0; p < slot.size; ++p)
                slot.atoms[p] = k.ringatoms[z(p)][z(r)];
            slot.dist = k.Clo_Dist[z(r)];
            slot.ang1 = k.Clo_Ang[0][z(r)];
            slot.ang2 = k.Clo_Ang[1][z(r)];
            slot.step = static_cast<float>(k.RngReso[z(r)]);
            for (int q = 0; q < 4; ++q)
                slot.closure[q] = k.Clo_Bond[z(q)][z(r)];
            show_slot(dlg, r);
            ++w.used;
        }
    }
    for (int s = 0; s < 4; ++s)
        if (w.slot[s].size != 0)
            show_slot(dlg, s);
    // The rings now live in the slots alone. kqfxset has none until OK stores them again, and
    // Cancel empties the slots too.
    k.NumRings = 0;
    k.RingSize.fill(0);
}

void kqfx_rings_select(int row) { kqfx_ringwork.selected = row; }

int kqfx_rings_command(DlgHandle dlg, int id)
{
    KqfxRingWork& w = kqfx_ringwork;
    switch (id) {
    case 103: add_ring(dlg); return -1;
    case 124:
    case 125:
    case 126:
    case 127: {
        const int s = id - 124;
        // Must be read before clear_slot sets the size to 0. It keeps used right when the button
        // of an already empty slot is pressed.
        const bool was_used = w.slot[s].size != 0;
        clear_slot(dlg, s);
        if (was_used && w.used > 0)
            --w.used;
        return -1;
    }
    case 2:
        clear_rings();
        return 0;
    case 1: {
        kqfxset.NumRings = 0;
        // Counts stored rings apart from slots, so gaps close up: slots 0 and 2 become rings 0 and
        // 1.
        int r = 0;
        for (int s = 0; s < 4; ++s) {
            if (w.slot[s].size == 0)
                continue;
            if (!store_ring(dlg, s, r))
                return -1;
            ++r;
        }
        // Runs after the last ring is stored, because it goes through all NumRings rings in one
        // pass.
        build_ring_bonds();
        return 1;
    }
    default: return -1;
    }
}

// --- bond dialog ---------------------------------------------------------------

namespace {

void fill_found_list()
{
    kqfx_bondlists.found.clear();
    for (int k = 0; k < rotbonds.nrotbond; ++k)
        kqfx_bondlists.found.push_back(bond_row(rotbonds.a[z(k)], rotbonds.b[z(k)], rotbonds.rotstep[z(k)]));
    // The rows have been replaced, so an earlier selection would point at a different bond.
    kqfx_bondlists.selfound = -1;
}

} // namespace

void kqfx_bonds_init(DlgHandle dlg)
{
    KqfxBondLists& l = kqfx_bondlists;
    l = KqfxBondLists{};
    reset_bond_options();
    set_dlg_check(dlg, 107, 0);
    set_dlg_check(dlg, 108, 0);
    fill_found_list();
    // Rows for bonds already in kqfxset come first; the picks appended below then add to both the
    // settings and the rows.
    const KqfxSet& s = kqfxset;
    for (int k = 0; k < s.NumBonds; ++k)
        l.search.push_back(bond_row(s.Bond[z(k)][0], s.Bond[z(k)][1], s.Bond[z(k)][2]));
    // The atoms picked two by two, and the bonds picked with the bond tool.
    if (selected[1] != 0 && !whole_structure_selected())
        append_picked_pairs(&selected[1], MAXATOM - 1);
    // Lays the marked bonds out as a, b, a, b so that append_picked_pairs can treat them like
    // picked atoms; a mark holding a 0 is skipped there.
    int picked[2 * MAXBONDMARKS];
    for (int k = 0; k < MAXBONDMARKS; ++k) {
        picked[2 * k] = bond_marks.a[k];
        picked[2 * k + 1] = bond_marks.b[k];
    }
    append_picked_pairs(picked, 2 * MAXBONDMARKS);
}

void kqfx_bonds_select(int list, int row)
{
    if (list == 100)
        kqfx_bondlists.selfound = row;
    else if (list == 101)
        kqfx_bondlists.selsearch = row;
}

int kqfx_bonds_command(DlgHandle dlg, int id)
{
    KqfxBondLists& l = kqfx_bondlists;
    KqfxSet& s = kqfxset;
    switch (id) {
    case 104: {
        if (l.selfound < 0 || l.selfound >= static_cast<int>(l.found.size()))
            return -1;
        int a = 0, b = 0;
        std::sscanf(l.found[z(l.selfound)].c_str(), "%d %d", &a, &b);
        if (a > b)
            std::swap(a, b);
        int step = 0;
        if (get_torsion_step(a, b, &step) != 1) {
            show_error("This does not appear to be a valid bond", SETUP_CAPTION);
            return -1;
        }
        // is_multiple_bond gets a copy to write to, so that step keeps the value from
        // get_torsion_step.
        int ms = step;
        const bool multiple = is_multiple_bond(a, b, &ms) != 0;
        if (multiple)
            step = 0;
        if (!append_search_bond(a, b, step))
            return -1;
        // Comes after the append, so a full list produces its own message and not this one as
        // well. The bond has been added by now.
        if (multiple)
            show_error("This appears to be a multiple bond and will be given a resolution of 0", SETUP_CAPTION);
        return -1;
    }
    case 105:
        // Select All replaces the list instead of extending it; rows and count are reset together
        // so that they stay matched.
        l.search.clear();
        s.NumBonds = 0;
        for (int k = 0; k < rotbonds.nrotbond; ++k)
            if (!append_search_bond(rotbonds.a[z(k)], rotbonds.b[z(k)], rotbonds.rotstep[z(k)]))
                break;
        return -1;
    case 106: {
        if (l.selsearch < 0 || l.selsearch >= static_cast<int>(l.search.size()))
            return -1;
        int a = 0, b = 0;
        std::sscanf(l.search[z(l.selsearch)].c_str(), "%d %d", &a, &b);
        // The bond is removed from the settings by its atoms and from the rows by its position;
        // both are needed to keep them matched.
        remove_search_bond(a, b);
        l.search.erase(l.search.begin() + l.selsearch);
        l.selsearch = -1;
        return -1;
    }
    case 107:
    case 108: {
        // The reference picks which global flag this box flips. The flip has to come before
        // find_bond_setup, which lists the rotatable bonds anew.
        int& flag = id == 107 ? incl_amide_ester : incl_alkenes;
        flag = flag ? 0 : 1;
        set_dlg_check(dlg, id, flag);
        show_status(find_bond_setup());
        if (rotbonds.nrotbond > 0)
            fill_found_list();
        return -1;
    }
    // Additions and removals are already in kqfxset, so OK and Cancel differ here only in the code
    // returned.
    case 1: return 1;
    case 2: return 0;
    default: return -1;
    }
}
