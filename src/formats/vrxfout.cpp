// Writing the current structure in the native format, to the chosen output
// file or to the backup voran.bak. Writing never changes the structure: a
// save that leaves out lone pairs renumbers the atoms in the file only.
#include "formats/vrx.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calc/calc.h"
#include "model/restraints.h"
#include "base/fileio.h"
#include "base/fatal.h"
#include "base/filestate.h"
#include "base/fileformats.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "ui/msgbox.h"

namespace {


// A lone pair that the force fields other than QFX do without: what
// remove_lone_pairs(1) would delete. Lone pairs on halogens and metals, and
// free-standing ones, stay.
bool dropped_lone_pair(int i)
{
    const Atom& at = atoms[i];
    if (at.type_qfx != LONE_PAIR)
        return false;
    int n1 = at.iat[0], n2 = at.iat[1];
    if (n1 == 0 && n2 == 0)
        return false;
    if (n1 > 0 && n1 < MAXATOM) {
        int t = atoms[n1].type_qfx;
        if ((t >= 11 && t <= 14) || t >= METAL_TYPE)
            return false;
    }
    if (n2 > 0 && n2 < MAXATOM && atoms[n2].type_qfx >= METAL_TYPE)
        return false;
    return true;
}

// The type column written for each force field, and the ATOMTYPES code that
// names it. A force field whose types cannot be read back (OPLS-UA and the
// rest) is written in QFX types, which can.
int written_family()
{
    switch (ffchoice.fftyped) {
    case FF_QFX:
    case FF_MM2TEST:
    case FF_MM3:
    case FF_AMBER:
    case FF_MMFF94:
    case FF_OPLSAA: return ffchoice.fftyped;
    default: return FF_QFX;
    }
}

// Whether a type number written for an atom reads back as the atom's
// element: the reader takes the element from the loaded tables' row of the
// type (under QFX also from the start-up table of QFX types). A type the
// loaded tables do not give that element (a metal type numbered for this
// session, a type without a row) would read back as another element or
// none; such an atom is written by its element symbol. Under another
// family than the loaded one the rows cannot tell, and the number stands.
bool type_reads_as_element(int type, int family, int atnum)
{
    const bool qfx = family == FF_QFX || family == FF_MM2TEST;
    const bool loaded = family == ffchoice.ffparm || (qfx && (ffchoice.ffparm == FF_QFX || ffchoice.ffparm == FF_MM2TEST));
    if (!loaded || type < 1 || type >= MAXPRMTYPE)
        return true;
    const AtomPrm& row = atomprm[static_cast<size_t>(type)];
    if (row.type == type && row.atnum == atnum)
        return true;
    const QfxTypePrm& q = qfxtypes[static_cast<size_t>(type)];
    return qfx && type < METAL_TYPE && row.atnum == 0 && q.type == type && q.atnum == atnum;
}

int written_type(const Atom& at, int family)
{
    // OPLS-UA and the codes without a column write the QFX types.
    const int* column = family == FF_OPLSUA ? nullptr : ff_type_column(at, family);
    return column != nullptr ? *column : at.type_qfx;
}

// Metal settings as the M field's two values; -1 where a value is not written.
void metal_values(uint32_t flags, int* first, int* second)
{
    bool b1 = flags & AF_METAL1, b2 = flags & AF_METAL2, b3 = flags & AF_METAL3, b4 = flags & AF_METAL4;
    *first = (b1 && b2) ? 1 : b2 ? 2 : b1 ? 0 : -1;
    *second = (b3 && b4) ? 2 : b4 ? 1 : b3 ? 0 : -1;
    if (*first < 0)
        *second = -1;
}

// A property value that reads back as itself: six decimals as always, or,
// where %f would write hundreds of digits (1e308), the shortest exact form.
std::string real_text(double v)
{
    char buf[64];
    if (std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%f", v);
    else
        std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

int clamp_count(int count, int capacity)
{
    return count < 0 ? 0 : count > capacity ? capacity : count;
}

} // namespace

void write_vrx_stream(FILE* f)
{
    int n = clamp_count(natom, MAXATOM - 1);

    // Numbers in the file: lone pairs are left out when the active force field
    // works without them.
    bool drop_lp = false;
    if (ffchoice.fftyped != FF_QFX)
        for (int i = 1; i <= n && !drop_lp; ++i)
            drop_lp = atoms[i].type_qfx == LONE_PAIR;
    std::vector<int> num(n + 2, 0);
    int nwritten = 0;
    for (int i = 1; i <= n; ++i)
        num[i] = (drop_lp && dropped_lone_pair(i)) ? 0 : ++nwritten;
    auto file_atom = [&](int a) { return (a >= 1 && a <= n) ? num[a] : 0; };

    // Substructures are written in slot order and numbered from 0 in the file,
    // so names and memberships stay together whatever slots are free.
    int slotnum[MAXSUBSTR];
    int nslots = 0;
    for (int s = 0; s < MAXSUBSTR; ++s)
        slotnum[s] = substr.used[s] ? nslots++ : -1;

    char line_title[sizeof title];
    std::snprintf(line_title, sizeof line_title, "%.*s", static_cast<int>(sizeof title) - 1, title);
    for (char* p = line_title; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < 0x20)
            *p = ' ';
    std::fprintf(f, "{VRX %s\n", line_title);
    std::fprintf(f, "NA %d\n", nwritten);

    std::fprintf(f, "FL EINT%d ", ffchoice.elecmode);
    if (pistuf.scf != 0)
        std::fprintf(f, "UV%d ", pistuf.scf);
    if (pistuf.planar != 0)
        std::fprintf(f, "PIPL%d ", pistuf.planar);
    if (pistuf.pipr != 0)
        std::fprintf(f, "PIPR%d ", pistuf.pipr);
    if (ffchoice.dielectric != 1.5)
        std::fprintf(f, "DIELC%f ", ffchoice.dielectric);
    std::fprintf(f, "\n");

    int family = written_family();
    std::fprintf(f, "ATOMTYPES %d\n", family);
    for (int s = 0; s < MAXSUBSTR; ++s)
        if (substr.used[s])
            std::fprintf(f, "SSNAME %.31s\n", substr.name[s]);
    if (pbcbox.nmol > 0)
        std::fprintf(f, "NMOL %d DENSITY %f BOX %f %f %f\n", pbcbox.nmol, pbcbox.density, pbcbox.a, pbcbox.b,
                     pbcbox.c);

    for (int i = 1; i <= n; ++i) {
        if (num[i] == 0)
            continue;
        const Atom& at = atoms[i];
        // An atom without a type (an element the parameters do not type) is
        // written by its element, which the reader makes it from; type 0
        // would read back as a lone pair.
        const int type = written_type(at, family);
        if (at.atnum > 0 && at.atnum <= NELEMENTS && (type == 0 || !type_reads_as_element(type, family, at.atnum)))
            std::fprintf(f, "AT %d %s %8.4f %8.4f %8.4f", num[i], element_symbol(at.atnum - 1), at.x, at.y, at.z);
        else
            std::fprintf(f, "AT %d %d %8.4f %8.4f %8.4f", num[i], type, at.x, at.y, at.z);
        std::fprintf(f, " B");
        for (int s = 0; s < MAXIAT; ++s) {
            int j = file_atom(at.iat[s]);
            if (at.iat[s] != 0 && j != 0)
                std::fprintf(f, " %d %d", j, at.bo[s]);
        }
        if (at.restype > 0)
            std::fprintf(f, " D %d N %d", at.restype, at.resnum);
        if (at.substr != 0) {
            int slot = 0;
            for (int s = MAXSUBSTR - 1; s >= 0; --s)
                if ((at.substr & (1u << s)) && substr.used[s]) {
                    slot = slotnum[s];
                    break;
                }
            std::fprintf(f, " S %d ", slot);
        }
        if (at.flags & AF_HBH)
            std::fprintf(f, " H ");
        if (at.flags & AF_PI)
            std::fprintf(f, " P ");
        if (at.type_qfx >= METAL_TYPE) {
            int first, second;
            metal_values(at.flags, &first, &second);
            if (first >= 0) {
                std::fprintf(f, " M %d", first);
                if (second >= 0)
                    std::fprintf(f, " %d", second);
            }
            std::fprintf(f, " R %g", at.radius);
        }
        if (at.charge != 0.0)
            std::fprintf(f, " C %g", at.charge);
        if (pbcbox.nmol > 0)
            std::fprintf(f, " ML %d", at.molnum);
        // The formal charge last: a reader that does not know the field
        // stops at it and loses nothing else.
        const long fc = std::lround(at.fcharge);
        if (fc != 0)
            std::fprintf(f, " FC %ld", fc);
        std::fprintf(f, "\n");
    }

    // Every restraint is written; one that names a left-out lone pair has no
    // atom to name in the file.
    int ntor = clamp_count(fixtor.count, MAXFIXTOR);
    for (int i = 0; i < ntor; ++i) {
        int q[4] = {file_atom(fixtor.a[i]), file_atom(fixtor.b[i]), file_atom(fixtor.c[i]), file_atom(fixtor.d[i])};
        if (q[0] == 0 || q[1] == 0 || q[2] == 0 || q[3] == 0)
            q[0] = q[1] = q[2] = q[3] = 0;
        std::fprintf(f, "DD %d %d %d %d FROM %d TO %d BY %d\n", q[0], q[1], q[2], q[3], fixtor.start[i],
                     fixtor.end[i], fixtor.step[i]);
    }
    int ndist = clamp_count(fixdist.count, MAXFIXDIST);
    for (int i = 0; i < ndist; ++i) {
        int a = file_atom(fixdist.a[i]), b = file_atom(fixdist.b[i]);
        if (a != 0 && b != 0)
            std::fprintf(f, "FIX DIS %d %d R %7.3f K %7.3f\n", a, b, fixdist.r0[i], fixdist.k[i]);
    }
    int nang = clamp_count(fixang.count, MAXFIXANG);
    for (int i = 0; i < nang; ++i) {
        int a = file_atom(fixang.a[i]), b = file_atom(fixang.b[i]), c = file_atom(fixang.c[i]);
        if (a != 0 && b != 0 && c != 0)
            std::fprintf(f, "FIX ANG %d %d %d A %7.3f K %7.3f\n", a, b, c, fixang.theta0[i], fixang.k[i]);
    }

    bool any_ts = false;
    for (float v : tsbonds)
        any_ts = any_ts || v > 0.0f;
    if (any_ts) {
        std::fprintf(f, "FBND");
        for (float v : tsbonds)
            std::fprintf(f, " %5.3f", v);
        std::fprintf(f, "\n");
    }

    int nres = clamp_count(reslist.count, MAXRES);
    for (int i = 0; i < nres; ++i) {
        // A residue that starts at a left-out lone pair starts at the next atom written.
        int first = reslist.first_atom[i];
        int fa = 0;
        for (int a = first; a >= 1 && a <= n && fa == 0; ++a)
            fa = num[a];
        std::fprintf(f, "Residue %d  %d  %d\n", reslist.index[i], reslist.restype[i], fa);
    }

    if (ffchoice.ffsel == FF_QFX)
        std::fprintf(f, "mmenergy QFX %s\n", real_text(energies.total).c_str());
    else if (ffchoice.ffsel == FF_MM3)
        std::fprintf(f, "mmenergy MM3 %s\n", real_text(energies.total).c_str());
    else if (ffchoice.ffsel == FF_AMBER || ffchoice.ffsel == FF_MMFF94 || ffchoice.ffsel == FF_OPLSAA)
        std::fprintf(f, "mmenergy MMFF94 %s\n", real_text(energies.total).c_str());
    std::fprintf(f, "dipole_moment %s\n", real_text(molprops.dipole).c_str());
    if (ffchoice.ffsel == FF_QFX || ffchoice.ffsel == FF_MM3)
        std::fprintf(f, "heat_formation %s\n", real_text(molprops.heatform).c_str());
    std::fprintf(f, "moment_inertia %s %s %s\n", real_text(molprops.ix).c_str(), real_text(molprops.iy).c_str(),
                 real_text(molprops.iz).c_str());
    std::fprintf(f, "}\n");
}

int VRXFOUT(int mode)
{
    SaveFile f;
    if (mode == 1 || mode == 3)
        f = SaveFile(outdir, outname, get_append_flag() != 0);
    else if (mode == 2 || mode == 4)
        f = SaveFile(workdir, "voran.bak", false);
    else
        return 0;
    if (!f) {
        show_error("Error opening file in VRXFOUT. Cannot create file", "VRX File");
        return 0;
    }
    write_vrx_stream(f.get());
    if (!f.commit()) {
        char msg[700];
        std::snprintf(msg, sizeof msg,
                      "Error writing file in VRXFOUT (%s). The file was not saved; a file of that name from before is unchanged.",
                      std::strerror(f.error()));
        show_error(msg, "VRX File");
        return 0;
    }
    return 1;
}

void install_fatal_backup()
{
    set_fatal_backup([] { VRXFOUT(2); });
}
