// Shared routines of the exchange-format readers and writers: column fields,
// element symbols, the distance-based bond-order pass, merge masks, the atoms
// a writer writes and the structure title.
#include "formats/convent.h"

#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cleantitle.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/fileformats.h"
#include "base/linereader.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "model/qfxtypes.h"
#include "ui/msgbox.h"

namespace {

constexpr int TITLE_MAX = 99;

// The characters of a fixed-width field, stopping at the line end.
void copy_field(const char* line, int col, int width, char* out)
{
    int n = 0;
    size_t len = std::strlen(line);
    for (int k = 0; k < width && static_cast<size_t>(col + k) < len; ++k)
        out[n++] = line[col + k];
    out[n] = '\0';
}

bool blank_only(const char* s)
{
    for (; *s != '\0'; ++s)
        if (*s != ' ' && *s != '\t')
            return false;
    return true;
}

// Columns first..last of line (at most 20) copied into field (21 bytes),
// leading blanks and a sign passed over; returns where the digits should
// start, or nullptr for columns out of range.
const char* int_field_digits(const char* line, int first, int last, char* field, int* sign)
{
    if (first < 0 || last < first || last - first >= 20)
        return nullptr;
    copy_field(line, first, last - first + 1, field);
    const char* p = field;
    while (*p == ' ' || *p == '\t')
        ++p;
    *sign = 1;
    if (*p == '+' || *p == '-') {
        *sign = *p == '-' ? -1 : 1;
        ++p;
    }
    return p;
}

int elem(int atom) { return atoms[atom].atnum; }

int neighbour_count(int atom)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        n += atoms[atom].iat[k] != 0;
    return n;
}

// Number of terminal oxygens of centre that already carry a double bond to it.
int double_oxygens(int centre)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int o = atoms[centre].iat[k];
        if (o != 0 && elem(o) == 8 && atoms[centre].bo[k] == 2)
            ++n;
    }
    return n;
}

// An oxygen that stays single on a carboxylate, phosphate or sulfate centre
// is the charged terminal oxygen in the QFX, MM3 and MMFF94 columns.
void mark_terminal_oxygen(int oxygen) { store_fftypes(oxygen, 66, 7, 32, 0, 0); }

} // namespace

void get_pdb_str4(const char* line, int col, char* out)
{
    copy_field(line, col, 4, out);
}

bool plain_decimal(const char* text)
{
    // Digits, a sign, a point and an exponent: no hex floats, "inf" or "nan".
    bool digit = false;
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isdigit(c))
            digit = true;
        else if (c != ' ' && c != '\t' && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return false;
    }
    return digit;
}

// The common form of a coordinate, blanks, an optional sign, digits with an
// optional point and no exponent, blanks: false for anything else. At most
// 15 digits and 9 after the point, so the digits and the power of ten are
// exact doubles and one division gives the correctly rounded value, the
// one strtod gives.
bool simple_decimal(const char* s, double* v)
{
    while (*s == ' ')
        ++s;
    const bool neg = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    static constexpr double kTens[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    long long m = 0;
    int digits = 0, frac = -1;
    for (;; ++s) {
        if (*s >= '0' && *s <= '9') {
            m = m * 10 + (*s - '0');
            if (++digits > 15)
                return false;
            if (frac >= 0)
                ++frac;
        } else if (*s == '.' && frac < 0) {
            frac = 0;
        } else {
            break;
        }
    }
    if (digits == 0 || frac > 9)
        return false;
    while (*s == ' ')
        ++s;
    if (*s != '\0')
        return false;
    double d = static_cast<double>(m);
    if (neg)
        d = -d;
    *v = frac > 0 ? d / kTens[frac] : d;
    return true;
}

bool get_pdb_float8_checked(const char* line, int col, float* value)
{
    char field[9];
    copy_field(line, col, 8, field);
    *value = 0.0f;
    // Nearly every coordinate is a plain decimal: read without strtod, to
    // the same value.
    double quick = 0.0;
    if (simple_decimal(field, &quick)) {
        if (!(std::fabs(quick) < 1e6))
            return false;
        *value = static_cast<float>(quick);
        return true;
    }
    if (!plain_decimal(field))
        return false;
    char* end = nullptr;
    double v = std::strtod(field, &end);
    *value = 0.0f;
    if (end == field || !blank_only(end) || !std::isfinite(v) || std::fabs(v) >= 1e6)
        return false;
    *value = static_cast<float>(v);
    return true;
}

float get_pdb_float8(const char* line, int col)
{
    float v = 0.0f;
    get_pdb_float8_checked(line, col, &v);
    return v;
}

int get_pdb_int4(const char* line, int col)
{
    return parse_int_cols(line, col, col + 3);
}

bool parse_int_cols_checked(const char* line, int first, int last, int* value)
{
    *value = 0;
    char field[21];
    int sign = 1;
    const char* p = int_field_digits(line, first, last, field, &sign);
    if (p == nullptr)
        return false;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p - '0');
        if (v > 2000000000LL)
            return false;
        ++p;
    }
    *value = static_cast<int>(sign * v);
    return blank_only(p);
}

int parse_int_cols(const char* line, int first, int last)
{
    char field[21];
    int sign = 1;
    const char* p = int_field_digits(line, first, last, field, &sign);
    if (p == nullptr)
        return 0;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)) && v <= 2000000000LL) {
        v = v * 10 + (*p - '0');
        ++p;
    }
    if (v > 2000000000LL)
        v = 2000000000LL;
    return static_cast<int>(sign * v);
}

int norm_element(char* symbol)
{
    int n = 0;
    while (symbol[n] != '\0' && !std::isdigit(static_cast<unsigned char>(symbol[n])))
        ++n;
    symbol[n] = '\0';
    if (n == 2)
        symbol[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(symbol[1])));
    return n;
}

uint32_t read_substr_mask(int merge)
{
    if (merge != 1)
        return 1u;
    int cur = substr.cur;
    if (cur < 0 || cur >= MAXSUBSTR) {
        // Called without a chosen slot: take the first free one.
        for (cur = 1; cur < MAXSUBSTR && substr.used[cur]; ++cur) {
        }
        if (cur >= MAXSUBSTR)
            return 1u;
        substr.cur = cur;
    }
    substr.used[cur] = 1;
    return 1u << cur;
}

int writer_atom_numbers(std::vector<int>& number, bool keep_lone_pairs)
{
    number.assign(static_cast<size_t>(natom) + 1, 0);
    int n = 0;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        bool left_out = false;
        if (a.type_qfx == LONE_PAIR) {
            int n1 = a.iat[0], n2 = a.iat[1];
            bool keep = (n1 == 0 && n2 == 0) ||
                        (n1 != 0 && ((atoms[n1].type_qfx >= 11 && atoms[n1].type_qfx <= 14) ||
                                     atoms[n1].type_qfx >= METAL_TYPE)) ||
                        (n2 != 0 && atoms[n2].type_qfx >= METAL_TYPE);
            left_out = !keep || !keep_lone_pairs;
        } else if (!keep_lone_pairs && a.atnum <= 0) {
            left_out = true;   // a dummy atom: no element to write
        }
        if (!left_out)
            number[i] = ++n;
    }
    return n;
}

void set_title_from(const char* text)
{
    char buf[TITLE_MAX + 1];
    int n = 0;
    for (; text[n] != '\0' && text[n] != '\n' && text[n] != '\r' && n < TITLE_MAX; ++n)
        buf[n] = text[n];
    buf[n] = '\0';
    clean_title(buf);
    std::snprintf(title, sizeof title, "%s", buf);
}

int assign_multiple_bonds(int first, int last)
{
    if (first < 1)
        first = 1;
    if (last > natom)
        last = natom;
    for (int a = first; a < last; ++a) {
        int ea = elem(a);
        if (ea != 6 && ea != 7 && ea != 8 && ea != 15 && ea != 16)
            continue;
        for (int k = 0; k < MAXIAT; ++k) {
            int c = atoms[a].iat[k];
            if (c == 0 || c > natom)
                continue;
            int ec = elem(c);
            if (ec != 6 && ec != 7 && ec != 8 && ec != 15 && ec != 16)
                continue;
            float dx = static_cast<float>(atoms[a].x - atoms[c].x);
            float dy = static_cast<float>(atoms[a].y - atoms[c].y);
            float dz = static_cast<float>(atoms[a].z - atoms[c].z);
            if (std::fabs(dx) > 2.3f || std::fabs(dy) > 2.3f || std::fabs(dz) > 2.3f)
                continue;
            float r = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)));
            bool lower = a < c;

            // Carbonyl; a carbon with a C=O already makes this oxygen the charged one.
            if (((ea == 6 && ec == 8) || (ea == 8 && ec == 6)) && r <= 1.25 + 0.05) {
                int carbon = ea == 6 ? a : c;
                int oxygen = ea == 6 ? c : a;
                bool other_double = false;
                for (int s = 0; s < 4; ++s) {
                    int o = atoms[carbon].iat[s];
                    if (o != 0 && o != oxygen && elem(o) == 8 && atoms[carbon].bo[s] == 2)
                        other_double = true;
                }
                if (other_double)
                    mark_terminal_oxygen(oxygen);
                else if (lower)
                    make_bond(a, c, 2);
            }
            if (ea == 6 && ec == 6 && r < 1.25f && lower)
                make_bond(a, c, 3);
            // Phosphoryl and sulfonyl oxygens: only a terminal oxygen takes a
            // double bond, one on phosphorus and two on sulphur; further
            // terminal oxygens stay single and charged.
            if (((ea == 15 || ea == 16) && ec == 8) || (ea == 8 && (ec == 15 || ec == 16))) {
                int centre = ea == 8 ? c : a;
                int oxygen = ea == 8 ? a : c;
                int limit = elem(centre) == 15 ? 1 : 2;
                if (neighbour_count(oxygen) == 1 && slot_order(centre, oxygen) == 1) {
                    if (double_oxygens(centre) < limit) {
                        if (lower)
                            make_bond(a, c, 2);
                    } else {
                        mark_terminal_oxygen(oxygen);
                    }
                }
            }
            bool cn = (ea == 6 && ec == 7) || (ea == 7 && ec == 6);
            if (cn && r < 1.18 && lower)
                make_bond(a, c, 2);
            if (cn && r <= 1.35f) {
                int nitrogen = ea == 7 ? a : c;
                int carbon = ea == 6 ? a : c;
                if (order_sum(nitrogen) <= 2 && order_sum(carbon) <= 3) {
                    if (lower)
                        make_bond(a, c, 1);
                    break;   // this atom is done
                }
            }
            if (ea == 6 && ec == 6 && r <= 1.42f && order_sum(a) <= 3 && order_sum(c) <= 3 && lower)
                make_bond(a, c, 2);
        }
    }
    return last - 1;
}

