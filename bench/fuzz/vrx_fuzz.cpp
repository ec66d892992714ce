// Fuzz target of the native structure reader. Each input is read as
// structure n (replacing, or merged into a small structure), then the tables
// are checked: bonds symmetric and inside the table, counts within capacity;
// the read is whole or refused (its atom lines, damaged, never read with
// atoms missing). A structure that was read must save to a file that reads back, and saving
// that again must give the same text. The coordinate reader walks the input
// as well.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "model/restraints.h"
#include "base/filestate.h"
#include "formats/vrx.h"
#include "formats/vrx_records.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "fuzz/fuzz_common.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/qfxtypes.h"
#include "platform/headless.h"
#include "shell/program.h"

namespace {

// Clears what a read can have filled, touching only the records in use.
void reset_tables()
{
    for (int i = 0; i <= natom + 1 && i < MAXATOM; ++i)
        clear_atom_record(i);
    natom = 0;
    std::memset(&substr, 0, sizeof substr);
    substr.cur = -1;
    reslist.count = 0;
    vrxtest::reset_file_records();
    std::snprintf(title, sizeof title, "Untitled");
    headless::clear();
}

void check_tables()
{
    fuzzcommon::check_bonds(MAXATOM_USABLE);
    if (fixdist.count < 0 || fixdist.count > MAXFIXDIST || fixang.count > MAXFIXANG || fixtor.count > MAXFIXTOR ||
        reslist.count > MAXRES)
        std::abort();
    for (int i = 0; i < fixdist.count; ++i)
        if (fixdist.a[i] < 1 || fixdist.a[i] > natom || fixdist.b[i] < 1 || fixdist.b[i] > natom)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    int n = 1 + data[0] % 3;
    int merge = data[1] % 2;
    const char* text = reinterpret_cast<const char*>(data + 2);
    size_t len = size - 2;

    // The tables as a read starts: empty, or for a merge a structure there.
    auto set_up = [&] {
        reset_tables();
        if (merge)
            fuzzcommon::place_merge_structure();
    };
    set_up();
    FILE* f = fmemopen(const_cast<char*>(text), len, "r");
    if (f == nullptr)
        return 0;   // fmemopen refuses an empty buffer
    const fuzzcommon::TableBytes before;
    int r = read_vrx_stream(f, n, merge);
    std::fclose(f);
    check_tables();
    fuzzcommon::check_read(before, r, MAXATOM_USABLE, merge, true);

    // Read whole or refused: the atom lines of what was read, blanked,
    // split, damaged or cut, never read with atoms missing.
    if (r == 1 && natom > before.natom) {
        auto read_again = [&](const std::string& t) {
            set_up();
            return fuzzcommon::read_text(t, [&](FILE* g) { return read_vrx_stream(g, n, merge); });
        };
        const std::string whole(text, len);
        fuzzcommon::whole_or_refused_text(whole, before.natom + 1, len > 0 ? data[2] : 0, read_again);
        if (read_again(whole) != 1)
            std::abort();   // the same text reads the same way again
    }

    if (r == 1) {
        // The file stores types: the chemistry check below holds for a
        // structure whose every type the loaded table gives its atom's
        // element. A metal the metal table has no type for (yttrium by its
        // symbol), or an element the small test table types as another
        // (boron by its symbol), reads back as another atom: a loss of its
        // own, left out here.
        bool metal = false;
        for (int i = 1; i <= natom; ++i) {
            const int q = atoms[i].type_qfx;
            const bool described = atoms[i].atnum == 0 || (q > 0 && q < METAL_TYPE && q < MAXPRMTYPE &&
                                                           qfxtypes[q].type == q && qfxtypes[q].atnum == atoms[i].atnum);
            metal = metal || !described;
        }
        const fuzzcommon::Chemistry want;
        std::string a = fuzzcommon::write_text(write_vrx_stream);
        reset_tables();
        if (fuzzcommon::read_text(a, [](FILE* f) { return read_vrx_stream(f, 1, 0); }) != 1)
            std::abort();   // what was read and saved must read back
        check_tables();
        // with its atoms, bonds, bond orders and formal charges
        if (!metal)
            fuzzcommon::check_kept(want, fuzzcommon::Chemistry(), FMT_VRX);
        std::string b = fuzzcommon::write_text(write_vrx_stream);
        reset_tables();
        if (fuzzcommon::read_text(b, [](FILE* f) { return read_vrx_stream(f, 1, 0); }) != 1)
            std::abort();
        std::string c = fuzzcommon::write_text(write_vrx_stream);
        if (b != c)
            std::abort();   // and saving it again changes nothing
    }

    // The coordinate reader over the same input, into whatever is loaded.
    static const std::string path = "/tmp/vx_fuzz_vrx_" + std::to_string(::getpid());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(text, 1, len, out);
    std::fclose(out);
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", path.c_str());
    step_vrx_file(0, 0);
    for (int k = 1; k <= 3; ++k)
        if (step_vrx_file(k, 0) != 0)
            break;
    step_vrx_file(-1, 0);
    check_tables();
    return 0;
}
