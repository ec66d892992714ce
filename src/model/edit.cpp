// Atom and bond editing primitives: atoms made from a type or a symbol with
// every type column filled, bonds kept symmetric in both atoms' neighbour
// slots, the bond-list rebuild and the quaternion rotation matrix.
#include "model/edit.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "forcefield/setup/ffield.h"
#include "forcefield/setup/params.h"
#include "forcefield/setup/typexref.h"
#include "graphics/colours.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "shell/msgbox.h"
#include "shell/program.h"

namespace {

constexpr int METAL_TYPE = 300;        // types from here on are metals, the same in every column
constexpr int MAX_BOND_ATOM = 19999;   // highest atom number a bond may name

bool valid_atom(int a) { return a >= 1 && a <= MAX_BOND_ATOM; }

// A bond is made only between atoms that exist: a number beyond natom would
// leave a neighbour slot pointing at an empty record.
bool existing_atom(int a) { return valid_atom(a) && a <= natom; }

// Per-type data of the loaded parameter file exist for types 1..999.
bool has_type_row(int t) { return t >= 1 && t < MAXPRMTYPE; }

void copy_name(char* dst, const char* src)
{
    std::snprintf(dst, sizeof(Atom::name), "%s", src);
}

// tclass, atnum, mass and name of an atom from the per-type tables of the
// loaded parameter file.
void take_type_row(Atom& at, int t)
{
    if (!has_type_row(t))
        return;
    const AtomPrm& p = atomprm[t];
    at.tclass = p.tclass;
    at.atnum = p.atnum;
    at.mass = p.mass;
    copy_name(at.name, p.symbol);
}

// The QFX, MM3, MMFF94 and OPLS-AA columns that were given; a type of 0 (or
// less) leaves the atom's column as it is.
void store_given_types(Atom& at, int q, int m3, int mf, int oa)
{
    if (q > 0)
        at.type_qfx = q;
    if (m3 > 0)
        at.type_mm3 = m3;
    if (mf > 0)
        at.type_mmff = mf;
    if (oa > 0)
        at.type_oplsaa = oa;
}

// The type column of a force field, or nullptr for a code without one here.
int* column_of(Atom& at, int f)
{
    switch (f) {
    case FF_QFX:
    case FF_MM2TEST: return &at.type_qfx;
    case FF_MM3: return &at.type_mm3;
    case FF_AMBER: return &at.type_amber;
    case FF_MMFF94: return &at.type_mmff;
    case FF_OPLSAA: return &at.type_oplsaa;
    default: return nullptr;
    }
}

bool has_column(int f)
{
    Atom probe{};
    return column_of(probe, f) != nullptr;
}

// The loaded parameter file decides the active column; a force field without
// a readable column (OPLS-UA, CHARMM, other) keeps the QFX one active, so an
// atom never ends up with an empty active type merely because of the file.
int active_column_type(Atom& at)
{
    int* col = column_of(at, ffparm);
    return col != nullptr ? *col : at.type_qfx;
}

// Increments natom for a new atom, or refuses at capacity with the message.
int reserve_atom()
{
    if (natom + 1 >= MAXATOM_USABLE) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Max atoms exceeded in makeatom: %d %d", natom, MAXATOM);
        show_error(msg, "VORANEX Error");
        return -1;
    }
    ++natom;
    clear_atom_record(natom);
    return natom;
}

void refuse_untyped()
{
    show_error("Input atom does not have valid atomic symbol or atom type", "Error");
}

void place(Atom& at, double x, double y, double z)
{
    at.x = x;
    at.y = y;
    at.z = z;
    at.substr = 1;
    substr.used[0] = 1;
}

// The end of an atom made from a type: the type's row, a grey charge colour,
// the element colour (grey for a metal), placed, and in the residue being
// built if there is one.
int finish_typed_atom(int n, bool metal, double x, double y, double z)
{
    Atom& at = atoms[n];
    take_type_row(at, at.type);
    at.qcolor = COL_GREY;
    at.color = metal ? COL_GREY : element_colour(at.atnum - 1);
    place(at, x, y, z);
    if (reslist.count > 0)
        at.resnum = reslist.count;
    return n;
}

} // namespace

void fill_types_from_qfx(int atom, int q)
{
    assert(atom >= 1 && atom < MAXATOM);
    Atom& at = atoms[atom];
    if (q >= METAL_TYPE) {
        at.type_qfx = at.type_mm3 = at.type_mmff = at.type_amber = at.type_oplsaa = q;
        return;
    }
    at.type_qfx = q;
    at.type_mm3 = qfx_to_mm3_type(q);
    at.type_mmff = qfx_to_mmff_type(q);
    at.type_amber = qfx_to_amber_type(q);
    at.type_oplsaa = qfx_to_oplsaa_type(q);
}

void fill_types_from_fftype(int atom, int t, int f)
{
    assert(atom >= 1 && atom < MAXATOM);
    Atom& at = atoms[atom];
    int q;
    switch (f) {
    case FF_QFX:
    case FF_MM2TEST: q = t; break;
    case FF_MM3: q = (t >= METAL_TYPE) ? t : mm3_to_qfx_type(t); break;
    case FF_MMFF94: q = (t >= METAL_TYPE) ? t : mmff_to_qfx_type(t); break;
    case FF_AMBER: q = (t >= METAL_TYPE) ? t : amber_to_qfx_type(t); break;
    case FF_OPLSAA: q = (t >= METAL_TYPE) ? t : oplsaa_to_qfx_type(t); break;
    default: return;
    }
    fill_types_from_qfx(atom, q);
    *column_of(at, f) = t;
}

int makeatom(int type, double x, double y, double z, const char* symbol)
{
    bool has_symbol = symbol != nullptr && symbol[0] != '\0' && symbol[0] != ' ';
    if (!has_symbol && (type <= 0 || type >= MAXPRMTYPE)) {
        refuse_untyped();
        return -1;
    }
    int n = reserve_atom();
    if (n < 0)
        return -1;
    Atom& at = atoms[n];

    if (has_symbol) {
        int match = 0;
        for (int i = 1; i < MAXPRMTYPE && match == 0; ++i)
            if (std::strcmp(atomprm[i].symbol, symbol) == 0)
                match = i;
        if (match != 0) {
            copy_name(at.name, symbol);
            at.mass = atomprm[match].mass;
            at.atnum = atomprm[match].atnum;
            int deftype = element_default_type(at.atnum - 1);
            if (type <= 0) {
                at.type = deftype;
                fill_types_from_qfx(n, deftype);
            } else {
                // The active type is the one asked for, which is what its column holds.
                at.type = type;
                fill_types_from_fftype(n, type, ffparm);
            }
        } else {
            int atnum = 0, deftype = 0;
            double mass = 0.0, covrad = 0.0;
            element_data(symbol, &atnum, &deftype, &mass, &covrad);
            copy_name(at.name, symbol);
            at.mass = mass;
            at.atnum = atnum;
            at.type = deftype;
            at.type_qfx = deftype;
            if (type > 0) {
                at.type = type;
                if (int* col = column_of(at, ffparm))
                    *col = type;
            }
        }
        at.color = element_colour(at.atnum - 1);
        at.vdwrad = static_cast<float>(element_covalent_radius(at.atnum - 1));
        place(at, x, y, z);
        return n;
    }

    at.type = type;
    if (type >= METAL_TYPE)
        fill_types_from_qfx(n, type);
    else
        fill_types_from_fftype(n, type, ffparm);
    return finish_typed_atom(n, type >= METAL_TYPE, x, y, z);
}

int makeatom_fftype(int type, int f, double x, double y, double z, const char* symbol)
{
    if (type >= METAL_TYPE)
        return makeatom(type, x, y, z, symbol);
    if (type < 0 || !has_column(f)) {
        // No column to put the type in (type 0 is a type this force field
        // does not have, as a lone pair in MM3, and is kept as such).
        refuse_untyped();
        return -1;
    }
    int n = reserve_atom();
    if (n < 0)
        return -1;
    Atom& at = atoms[n];
    fill_types_from_fftype(n, type, f);
    at.type = active_column_type(at);
    return finish_typed_atom(n, false, x, y, z);
}

void set_atom_types(int atom, int q, int m3, int mf, int am, int oa)
{
    assert(atom >= 1 && atom < MAXATOM);
    Atom& at = atoms[atom];
    store_given_types(at, q, m3, mf, oa);
    if (am > 0)
        at.type_amber = am;

    int t = 0;
    switch (ffparm) {
    case FF_QFX:
    case FF_MM2TEST: t = q; break;
    case FF_MM3: t = m3; break;
    case FF_AMBER: t = am; break;
    case FF_MMFF94: t = mf; break;
    case FF_OPLSAA: t = oa; break;
    default: break;
    }
    // A column that was not given keeps the element data the atom has.
    if (t > 0 && t < METAL_TYPE)
        take_type_row(at, t);

    bool lonepair = q > 0 && q == lptype;
    if (ffparm == FF_QFX && lonepair)
        at.color = COL_BLUE;
    else if (t >= METAL_TYPE || lonepair)
        at.color = COL_GREY;
    else
        at.color = element_colour(at.atnum - 1);
}

void store_fftypes(int atom, int q, int m3, int mf, int ua, int oa)
{
    assert(atom >= 1 && atom < MAXATOM);
    Atom& at = atoms[atom];
    store_given_types(at, q, m3, mf, oa);
    if (ua > 0)
        at.type_oplsua = ua;
}

namespace {

int slot_of(const Atom& at, int b)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (at.iat[s] == b)
            return s;
    return -1;
}

} // namespace

int make_bond(int a, int b, int order)
{
    if (!existing_atom(a) || !existing_atom(b) || a == b)
        return BOND_BAD_ATOM;
    if (!(order >= 1 && order <= 4) && order != 9)
        return BOND_BAD_ATOM;
    Atom& A = atoms[a];
    Atom& B = atoms[b];
    int sa = slot_of(A, b);
    if (sa >= 0) {
        int o = A.bo[sa];
        int sb = slot_of(B, a);
        if (o == 9 && order == 9)
            return BOND_MADE;   // already coordinated: nothing to change
        if (o >= 1 && order == 9) {
            show_error("Real bond exists, delete before coordinating", "Error");
            return BOND_REFUSED;
        }
        if (o == 9) {
            show_error("Coordinated bond exists, delete before making real bond", "Error");
            return BOND_REFUSED;
        }
        if (o > 3) {
            show_error("Bond order > 3 check input file", "Error");
            return BOND_REFUSED;
        }
        int neworder = (order == 1) ? o + 1 : order;
        A.bo[sa] = neworder;
        if (sb >= 0)
            B.bo[sb] = neworder;
        return BOND_MADE;
    }
    int fa = slot_of(A, 0);
    int fb = slot_of(B, 0);
    if (fa < 0 || fb < 0)
        return BOND_NO_SLOT;
    A.iat[fa] = b;
    A.bo[fa] = order;
    B.iat[fb] = a;
    B.bo[fb] = order;
    return BOND_MADE;
}

void break_bond(int a, int b)
{
    if (!valid_atom(a) || !valid_atom(b))
        return;
    for (int side = 0; side < 2; ++side) {
        Atom& at = atoms[side == 0 ? a : b];
        int other = side == 0 ? b : a;
        int s = slot_of(at, other);
        if (s < 0)
            continue;
        if (at.bo[s] == 9 || at.bo[s] <= 1) {
            at.iat[s] = 0;
            at.bo[s] = 0;
        } else {
            at.bo[s] -= 1;
        }
    }
}

void delete_atom(int atom)
{
    if (!valid_atom(atom))
        return;
    Atom& at = atoms[atom];
    at.type = 0;
    at.type_qfx = at.type_mm3 = at.type_mmff = at.type_amber = at.type_oplsaa = at.type_oplsua = 0;
    at.atnum = 0;
    at.x = at.y = at.z = 0.0;
    at.flags = 0;
    at.substr = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        int n = at.iat[s];
        if (n == 0)
            continue;
        if (valid_atom(n)) {
            Atom& nb = atoms[n];
            // Hydrogens and lone pairs go with their atom.
            if (nb.atnum == 1 || nb.atnum == 0) {
                nb.type = 0;
                nb.x = nb.y = nb.z = 0.0;
                nb.flags = 0;
            }
            int times = (at.bo[s] == 9) ? 1 : at.bo[s];
            for (int k = 0; k < times; ++k)
                break_bond(atom, n);
        }
        at.iat[s] = 0;
        at.bo[s] = 0;
    }
    --natom;
}

void rebuild_bond_list()
{
    assert(natom >= 0 && natom < MAXATOM);
    int clear_to = natom;
    if (nbond > clear_to)
        clear_to = nbond;
    if (clear_to >= MAXBOND)
        clear_to = MAXBOND - 1;
    for (int k = 0; k <= clear_to; ++k)
        bondlist.ia[k] = bondlist.ib[k] = bondlist.bo[k] = 0;
    nbond = 0;
    int dropped = 0;
    for (int i = 1; i <= natom; ++i) {
        const Atom& at = atoms[i];
        for (int s = 0; s < MAXIAT; ++s) {
            int j = at.iat[s];
            if (j <= i)
                continue;
            if (nbond >= MAXBOND) {
                ++dropped;
                continue;
            }
            bondlist.ia[nbond] = i;
            bondlist.ib[nbond] = j;
            bondlist.bo[nbond] = at.bo[s];
            ++nbond;
        }
    }
    if (dropped > 0 && outfile != nullptr)
        std::fprintf(outfile, "Bond list full: %d bonds kept, %d left out\n", nbond, dropped);
}

void make_rotation_matrix(const float rot[4], float m[16])
{
    float h = static_cast<float>(rot[0] * 0.017453292519944 * 0.5);
    float s = std::sin(h);
    float w = std::cos(h);
    float x = s * rot[1];
    float y = s * rot[2];
    float z = s * rot[3];
    float xx = x * x, yy = y * y, zz = z * z;
    float xy = x * y, xz = x * z, yz = y * z;
    float xw = x * w, yw = y * w, zw = z * w;
    m[0] = 1.0f - 2.0f * (yy + zz);
    m[1] = 2.0f * (xy - zw);
    m[2] = 2.0f * (xz + yw);
    m[3] = 0.0f;
    m[4] = 2.0f * (xy + zw);
    m[5] = 1.0f - 2.0f * (xx + zz);
    m[6] = 2.0f * (yz - xw);
    m[7] = 0.0f;
    m[8] = 2.0f * (xz - yw);
    m[9] = 2.0f * (yz + xw);
    m[10] = 1.0f - 2.0f * (xx + yy);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}
