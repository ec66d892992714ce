// Atoms made from a type or a symbol with every type column filled from the
// loaded parameter file and the type cross-references.
#include "forcefield/typing/makeatom.h"
#include "forcefield/typing/readcolumn.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "forcefield/params/params.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/typing.h"
#include "forcefield/typing/typexref.h"
#include "model/atoms.h"
#include "model/colours.h"
#include "model/elements.h"
#include "model/qfxtypes.h"

namespace {

// Per-type data of the loaded parameter file exist for types 1..999.
bool has_type_row(int t) { return t >= 1 && t < MAXPRMTYPE; }

// src into the name field, cut to fit, as snprintf "%s" would leave it.
void copy_name(char* dst, const char* src)
{
    std::size_t n = 0;
    while (n + 1 < sizeof(Atom::name) && src[n] != '\0') {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = '\0';
}

// A symbol of up to four characters as one number (0 for a longer one,
// which no entry of atomprm can hold).
std::uint64_t symbol_code(const char* s)
{
    char b[8] = {};
    for (int i = 0; i < 5; ++i) {
        if (s[i] == '\0') {
            std::uint64_t code;
            std::memcpy(&code, b, sizeof code);
            return code;
        }
        if (i == 4)
            break;
        b[i] = s[i];
    }
    return 0;
}

// The first type 1..999 of the loaded file whose symbol is symbol, or 0:
// what a scan of atomprm from type 1 finds. Only the reader's "atom" lines
// (which count ntypes) and clear_parameters change the symbols, so the
// index made from them holds until either runs again.
int first_type_with_symbol(const char* symbol)
{
    static int made_clears = -1, made_types = -1;
    static std::unordered_map<std::uint64_t, int> first;
    if (made_clears != param_clears || made_types != ntypes) {
        first.clear();
        for (int i = 1; i < MAXPRMTYPE; ++i) {
            const std::uint64_t code = symbol_code(atomprm[i].symbol);
            if (code != 0)
                first.emplace(code, i);   // keeps the lower type
        }
        made_clears = param_clears;
        made_types = ntypes;
    }
    const std::uint64_t code = symbol_code(symbol);
    if (code == 0)
        return 0;
    const auto it = first.find(code);
    return it != first.end() ? it->second : 0;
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
    else if (mf == CLEAR_TYPE)
        at.type_mmff = 0;
    if (oa > 0)
        at.type_oplsaa = oa;
}

// Increments natom for a new atom, or refuses at capacity with the message.
int reserve_atom(Status& why)
{
    if (natom + 1 >= MAXATOM_USABLE) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Max atoms exceeded in makeatom: %d %d", natom, MAXATOM);
        why.fail(msg, "VORANEX Error");
        return -1;
    }
    ++natom;
    clear_atom_record(natom);
    return natom;
}

void refuse_untyped(Status& why)
{
    why.fail("Input atom does not have valid atomic symbol or atom type", "Error");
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
    // Under a loaded file without a type column of its own (OPLS-UA) the
    // active type is a QFX number, which that file's rows do not describe
    // (its type 6 is a carbon): the element comes from the QFX type table.
    const QfxTypePrm& q = qfxtypes[static_cast<std::size_t>(has_type_row(at.type) ? at.type : 0)];
    // The searches read their work files in QFX types with the QFX column
    // active while another force field's file stays loaded; that file's row
    // of the same number is another atom (MMFF94's 37 is an aromatic carbon,
    // QFX's a pyridine nitrogen), so the element comes from the QFX table.
    const bool qfx_active = ffchoice.ffparm == FF_QFX || ffchoice.ffparm == FF_MM2TEST;
    const bool foreign_rows =
        qfx_active && has_type_row(at.type) && atomprm[static_cast<std::size_t>(at.type)].atnum != q.atnum;
    if ((!has_read_type_column(ffchoice.ffparm) || foreign_rows) && !metal && q.type == at.type && q.atnum > 0) {
        at.tclass = at.type;
        at.atnum = q.atnum;
        at.mass = q.mass;
        copy_name(at.name, q.symbol);
    } else {
        take_type_row(at, at.type);
    }
    at.qcolor = COL_GREY;
    at.color = metal ? COL_GREY : element_colour(at.atnum - 1);
    place(at, x, y, z);
    if (reslist.count > 0)
        at.resnum = reslist.count;
    return n;
}

} // namespace

int* read_type_column(Atom& at, int f)
{
    if (f == FF_OPLSUA)
        return nullptr;
    return ff_type_column(at, f == FF_MM2TEST ? FF_QFX : f);
}

bool has_read_type_column(int f)
{
    Atom probe{};
    return read_type_column(probe, f) != nullptr;
}

int active_read_type(Atom& at)
{
    int* col = read_type_column(at, ffchoice.ffparm);
    return col != nullptr ? *col : at.type_qfx;
}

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
    *read_type_column(at, f) = t;
}

bool makeatom_knows_symbol(const char* symbol)
{
    int atnum = 0, deftype = 0;
    double mass = 0.0, covrad = 0.0;
    element_data(symbol, &atnum, &deftype, &mass, &covrad);
    return atnum > 0 || first_type_with_symbol(symbol) != 0;
}

int makeatom(int type, double x, double y, double z, const char* symbol, Status& why)
{
    bool has_symbol = symbol != nullptr && symbol[0] != '\0' && symbol[0] != ' ';
    if (!has_symbol && (type <= 0 || type >= MAXPRMTYPE)) {
        refuse_untyped(why);
        return -1;
    }
    int n = reserve_atom(why);
    if (n < 0)
        return -1;
    Atom& at = atoms[n];

    if (has_symbol) {
        const int match = first_type_with_symbol(symbol);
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
                fill_types_from_fftype(n, type, ffchoice.ffparm);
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
                if (int* col = read_type_column(at, ffchoice.ffparm))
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
        fill_types_from_fftype(n, type, ffchoice.ffparm);
    return finish_typed_atom(n, type >= METAL_TYPE, x, y, z);
}

int makeatom_fftype(int type, int f, double x, double y, double z, const char* symbol, Status& why)
{
    if (type >= METAL_TYPE)
        return makeatom(type, x, y, z, symbol, why);
    if (type < 0 || !has_read_type_column(f)) {
        // No column to put the type in (type 0 is a type this force field
        // does not have, as a lone pair in MM3, and is kept as such).
        refuse_untyped(why);
        return -1;
    }
    int n = reserve_atom(why);
    if (n < 0)
        return -1;
    Atom& at = atoms[n];
    fill_types_from_fftype(n, type, f);
    at.type = active_read_type(at);
    finish_typed_atom(n, false, x, y, z);
    // A type the loaded tables do not describe (no parameter file yet, or a
    // column without that type) leaves no element: the symbol the caller
    // read gives it, else the element of its QFX type in the start-up
    // table (MMFF94 has no carbanion, but the QFX type says carbon).
    const int q = at.type_qfx;
    if (at.atnum == 0 && (symbol == nullptr || symbol[0] == '\0' || symbol[0] == ' ') && q > 0 && q < MAXPRMTYPE &&
        qfxtypes[q].type == q && qfxtypes[q].atnum > 0)
        symbol = element_symbol(qfxtypes[q].atnum - 1);
    if (at.atnum == 0 && symbol != nullptr && symbol[0] != '\0' && symbol[0] != ' ') {
        int atnum = 0, deftype = 0;
        double mass = 0.0, covrad = 0.0;
        element_data(symbol, &atnum, &deftype, &mass, &covrad);
        if (atnum > 0) {
            at.atnum = atnum;
            at.mass = mass;
            copy_name(at.name, symbol);
            at.color = element_colour(atnum - 1);
        }
    }
    return n;
}

int makeatom(int type, double x, double y, double z, const char* symbol)
{
    Status unused;
    return makeatom(type, x, y, z, symbol, unused);
}

int makeatom_fftype(int type, int f, double x, double y, double z, const char* symbol)
{
    Status unused;
    return makeatom_fftype(type, f, x, y, z, symbol, unused);
}

void set_atom_types(int atom, int q, int m3, int mf, int am, int oa)
{
    assert(atom >= 1 && atom < MAXATOM);
    Atom& at = atoms[atom];
    store_given_types(at, q, m3, mf, oa);
    if (am > 0)
        at.type_amber = am;

    int t = 0;
    switch (ffchoice.ffparm) {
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
    if (ffchoice.ffparm == FF_QFX && lonepair)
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

