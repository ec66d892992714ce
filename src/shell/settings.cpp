// The persisted settings: which variable each stored value belongs to, the
// range a read value must lie in, and the load and save of every key. A
// value that is missing, of the wrong kind, too long, or out of its range
// leaves its variable at the start value.
#include "shell/settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "formats/qm/qmset.h"
#include "graphics/pluto.h"
#include "graphics/view.h"
#include "graphics/display.h"
#include "ui/dlgitems.h"
#include "files/recentfiles.h"
#include "ui/settings_store.h"
#include "formats/format_table.h"

// Ties each stored setting to a program variable and moves the values between the two. build_keys
// makes one table of keys and entries that point straight at the global settings, and loading and
// saving both walk it, so a new setting needs an entry there. Loading a key that did not exist yet
// writes the current variables out; an existing key is read entry by entry, with checks. The
// variables must therefore hold their start values before loading. The colors load through a
// separate call but are saved with the rest.
ExePaths exepaths = {};

void reset_exe_paths() { exepaths = ExePaths{}; }

namespace {

// INT and FORMAT are 32-bit integers, the first checked against a range and the second against the
// known format codes. FLOAT is a 32-bit float and STRING a character array.
enum Kind { INT, FLOAT, STRING, FORMAT };

struct Entry {
    const char* name;
    Kind kind;
    // Untyped, and copied as 4 bytes or as text according to kind, so the kind must match the
    // variable's real type.
    void* var;
    double lo, hi;   // accepted range of a number; string capacity in lo
    bool read;       // false: written at the end but not read at the start
};

struct Key {
    const char* name;
    std::vector<Entry> entries;
};

bool valid_format(int code) { return format_known(code); }

constexpr double CHOICE_MAX = 63;   // set-up choices index short lists

// The order is binding: name k belongs to choice[k] of both gauset and gamset, so moving a name
// would attach stored values to other choices.
const char* const gaussian_names[24] = {"Basis_Set", "Diffuse", "Polarhvy", "Polarh", "Wave_func", "Method",
                                        "Pop", "Solv", "dipole", "charges", "elec_dens", "spin_dens",
                                        "couple_const", "mole_surf", "polarize", "freq", "chem_shift", "check",
                                        "output", "opt", "zmat", "CheckPoint", "FormCheck", "TS"};

// The values the program reads back of the "gaussian" and "games" keys.
bool gaussian_read_back(const char* name)
{
    // These are saved, but their variables keep the start values on the next load.
    static const char* const unread[] = {"dipole", "charges", "elec_dens", "spin_dens", "couple_const",
                                         "mole_surf", "polarize", "check", "output"};
    for (const char* u : unread)
        if (std::strcmp(u, name) == 0)
            return false;
    return true;
}

std::vector<Key> build_keys()
{
    std::vector<Key> keys;
    keys.push_back({"draw",
                    {{"stick", INT, &dispset.stick, 0, 1, true},
                     {"vdw", INT, &dispset.vdw, 0, 1, true},
                     {"dots", INT, &dispset.dots, 0, 1, true},
                     {"pluto", INT, &dispset.pluto, 0, 1, true},
                     {"tubes", INT, &dispset.tubes, 0, 1, true},
                     {"ball_stick", INT, &dispset.ball_stick, 0, 1, true},
                     {"stereo", INT, &stereoset.stereo, 0, 1, true},
                     {"stereo-in-or-out", INT, &stereoset.stereo_inout, 0, 1, true},
                     {"label", INT, &labelmode, LBL_HLP, LBL_OPLSAATYPE, true}}});
    keys.push_back({"exe",
                    {{"gamess", STRING, exepaths.gamess, EXEPATH_CHARS, 0, true},
                     {"gaussian", STRING, exepaths.gaussian, EXEPATH_CHARS, 0, true},
                     {"ampac", STRING, exepaths.ampac, EXEPATH_CHARS, 0, true},
                     {"mopac", STRING, exepaths.mopac, EXEPATH_CHARS, 0, true},
                     {"lumivue", STRING, exepaths.lumivue, EXEPATH_CHARS, 0, true},
                     {"oscivue", STRING, exepaths.oscivue, EXEPATH_CHARS, 0, true}}});
    keys.push_back({"pluto",
                    {{"shade", INT, &plutoset.shade, 0, 1, true},
                     {"balls", INT, &plutoset.balls, 0, 1, true},
                     {"blines", INT, &plutoset.blines, 1, 100, true},
                     {"endbond", INT, &plutoset.endbond, 0, 1, true},
                     {"xrot", FLOAT, &plutoset.xrot, -360, 360, true},
                     {"yrot", FLOAT, &plutoset.yrot, -360, 360, true},
                     {"zrot", FLOAT, &plutoset.zrot, 0.01, 10, true},
                     {"taper", FLOAT, &plutoset.taper, 0, 1, true},
                     {"bradius", FLOAT, &plutoset.bradius, 0.001, 1, true}}});
    keys.push_back({"vdw",
                    {{"ivdw", INT, &vdwset.ivdw, 1, 3, true},
                     {"radfac", FLOAT, &vdwset.radfac, 0.01, 10, true},
                     {"icolorby", INT, &vdwset.icolorby, 0, 10, true}}});
    Key gau{"gaussian", {}};
    // Takes all 24 names, from Basis_Set to TS.
    for (int k = 0; k < 24; ++k)
        gau.entries.push_back({gaussian_names[k], INT, &gauset.choice[k], 0, CHOICE_MAX,
                               gaussian_read_back(gaussian_names[k])});
    keys.push_back(gau);
    keys.push_back({"mopac",
                    {{"Hamiltonian", INT, &mopset.hamiltonian, 0, CHOICE_MAX, true},
                     {"AUX", INT, &mopset.aux, 0, CHOICE_MAX, true},
                     {"Ef", INT, &mopset.ef, 0, CHOICE_MAX, true},
                     {"Force", INT, &mopset.force, 0, CHOICE_MAX, true},
                     {"Precise", INT, &mopset.precise, 0, CHOICE_MAX, true},
                     {"MOZYME", INT, &mopset.mozyme, 0, CHOICE_MAX, true},
                     {"Vectors", INT, &mopset.vectors, 0, CHOICE_MAX, true},
                     {"Cartesians", INT, &mopset.cartesians, 0, CHOICE_MAX, true}}});
    Key gam{"games", {}};
    // Shares the names above but stops after 23, so TS has no entry under this key.
    for (int k = 0; k < 23; ++k)
        gam.entries.push_back({gaussian_names[k], INT, &gamset.choice[k], 0, CHOICE_MAX,
                               gaussian_read_back(gaussian_names[k])});
    keys.push_back(gam);
    // The zero bounds are not used for FORMAT entries; read_entry asks valid_format instead.
    Key files{"files", {{"openfile", FORMAT, &infmt, 0, 0, true}, {"savefile", FORMAT, &outfmt, 0, 0, true}}};
    static const char* const fnames[] = {"file1", "file2", "file3", "file4"};
    static const char* const pnames[] = {"path1", "path2", "path3", "path4"};
    static const char* const tnames[] = {"file1_type", "file2_type", "file3_type", "file4_type"};
    // mrufiles is used from index 1 and the name tables from 0, so e = 1 pairs file1 with
    // mrufiles[1]. The tables hold four names each, so NRECENT must not exceed 4 unless they grow.
    for (int e = 1; e <= NRECENT; ++e)
        files.entries.push_back({fnames[e - 1], STRING, mrufiles[e].name, sizeof mrufiles[e].name, 0, true});
    for (int e = 1; e <= NRECENT; ++e)
        files.entries.push_back({pnames[e - 1], STRING, mrufiles[e].dir, sizeof mrufiles[e].dir, 0, true});
    // Read as a plain INT so that 0, an empty entry, is accepted. A code inside the range but not
    // known passes here and is cleared at the end of load_settings.
    for (int e = 1; e <= NRECENT; ++e)
        files.entries.push_back({tnames[e - 1], INT, &mrufiles[e].format, 0, FMT_MOPAC_OUT, true});
    keys.push_back(files);
    keys.push_back({"color",
                    {{"BackR", INT, &bgcolor.r, 0, 255, true},
                     {"BackG", INT, &bgcolor.g, 0, 255, true},
                     {"BackB", INT, &bgcolor.b, 0, 255, true}}});
    return keys;
}

const std::vector<Key>& keys()
{
    // Built on the first call and kept. The entries hold addresses, not values, so later changes
    // to the settings are seen without rebuilding; reset_exe_paths also assigns in place and
    // leaves the pointers valid.
    static const std::vector<Key> k = build_keys();
    return k;
}

const Key& key_named(const char* name)
{
    for (const Key& k : keys())
        if (std::strcmp(k.name, name) == 0)
            return k;
    // An unknown name falls back to the first key, "draw", without any error, so the names listed
    // in the load and save routines must match those in build_keys exactly.
    return keys().front();
}

void write_entry(const char* key, const Entry& e)
{
    uint32_t raw = 0;
    switch (e.kind) {
    case INT:
    case FORMAT:
        std::memcpy(&raw, e.var, 4);
        store_write_dword(key, e.name, raw);
        break;
    case FLOAT:
        // The float is stored as its bit pattern, not converted to an integer: 1.0 becomes
        // 0x3F800000 and comes back exactly.
        std::memcpy(&raw, e.var, 4);
        store_write_dword(key, e.name, raw);
        break;
    case STRING:
        store_write_string(key, e.name, static_cast<const char*>(e.var));
        break;
    }
}

void read_entry(const char* key, const Entry& e)
{
    if (!e.read)
        return;
    if (e.kind == STRING) {
        // The read below is given the variable's capacity, not the size of this buffer, so no
        // STRING entry may have a capacity above EXEPATH_CHARS.
        char buf[EXEPATH_CHARS];
        const int cap = static_cast<int>(e.lo);
        // Reading into the buffer first keeps the variable untouched when the read fails.
        if (store_read_string(key, e.name, buf, cap))
            std::snprintf(static_cast<char*>(e.var), cap, "%s", buf);
        return;
    }
    uint32_t raw = 0;
    if (!store_read_dword(key, e.name, &raw))
        return;
    if (e.kind == FLOAT) {
        float f;
        std::memcpy(&f, &raw, 4);
        // The stored 32 bits can form any float, including infinities and NaN, so the value is
        // checked before it reaches the variable.
        if (std::isfinite(f) && f >= e.lo && f <= e.hi)
            std::memcpy(e.var, &f, 4);
        return;
    }
    int32_t v;
    std::memcpy(&v, &raw, 4);
    // The bounds are doubles, which represent every 32-bit integer exactly, so no rounding affects
    // the test. For blines, with bounds 1 and 100, a stored 0 is refused and 100 is kept.
    if (e.kind == FORMAT ? valid_format(v) : (v >= e.lo && v <= e.hi))
        std::memcpy(e.var, &v, 4);
}

void load_key(const Key& k)
{
    // A negative result means the key could not be opened, and its variables stay as they are. A
    // result of 1 means it was just created, so there is nothing to read and the current values
    // are written, including entries that are not read back.
    const int created = store_open_key(k.name);
    if (created < 0)
        return;
    if (created == 1) {
        for (const Entry& e : k.entries)
            write_entry(k.name, e);
        return;
    }
    for (const Entry& e : k.entries)
        read_entry(k.name, e);
}

} // namespace

void load_color_settings() { load_key(key_named("color")); }

void load_settings()
{
    // "color" is left out here because load_color_settings loads it.
    for (const char* name : {"draw", "exe", "pluto", "vdw", "gaussian", "mopac", "games", "files"})
        load_key(key_named(name));
    // A recent-file entry whose code did not survive the check stays empty.
    for (int e = 1; e <= NRECENT; ++e)
        if (mrufiles[e].format != 0 && !valid_format(mrufiles[e].format))
            mrufiles[e].format = 0;
}

void save_settings()
{
    for (const char* name : {"draw", "exe", "pluto", "vdw", "gaussian", "mopac", "games", "files", "color"}) {
        const Key& k = key_named(name);
        // A key that cannot be opened is skipped, and the remaining keys are still saved.
        if (store_open_key(k.name) < 0)
            continue;
        for (const Entry& e : k.entries)
            write_entry(k.name, e);
    }
}
