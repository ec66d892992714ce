// Field scanner of the parameter readers. Numbers are taken only when the
// whole blank-separated token is a number, so a damaged line is refused
// instead of being read into the wrong columns.
#include "forcefield/params/paramparse.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forcefield/params/params.h"
#include "base/log.h"

namespace {

// Turns the text of a parameter line into typed fields and stores them in table rows. A reader
// takes the keyword with first_word, hands the returned rest to parse_fields with a pattern, and
// passes the ParsedLine to a fill or store function, which finds its values by position alone;
// pattern and function must therefore agree on the order. Lines that fail go to a LineReport,
// which prints each one and adds a single warning to the status at the end.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

const char* skip_blanks(const char* p)
{
    while (is_blank(*p))
        ++p;
    return p;
}

size_t token_length(const char* p)
{
    size_t n = 0;
    while (p[n] != '\0' && !is_blank(p[n]))
        ++n;
    return n;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Accepts an optional sign and digits up to the token's full length n; v is set only on success.
// An empty token or a lone sign is refused.
bool parse_int(const char* p, size_t n, int& v)
{
    size_t i = 0;
    bool neg = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) {
        neg = p[i] == '-';
        ++i;
    }
    if (i == n)
        return false;
    long long acc = 0;
    for (; i < n; ++i) {
        if (!is_digit(p[i]))
            return false;
        acc = acc * 10 + (p[i] - '0');
        // Checked at every digit, so acc cannot overflow however long the token is. The extra 1
        // lets "-2147483648" through, while "2147483648" is refused by the range test after the
        // sign is applied.
        if (acc > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (neg)
        acc = -acc;
    if (acc > INT_MAX || acc < INT_MIN)
        return false;
    v = static_cast<int>(acc);
    return true;
}

// A decimal number: [+-] digits [. digits] or . digits, then an optional
// exponent. Hexadecimal, "inf" and "nan" are not parameter values.
bool parse_real(const char* p, size_t n, float& v)
{
    size_t i = 0;
    if (i < n && (p[i] == '+' || p[i] == '-'))
        ++i;
    // Digits on both sides of the point count together: "5." and ".5" are numbers, "." is not.
    size_t digits = 0;
    while (i < n && is_digit(p[i])) {
        ++i;
        ++digits;
    }
    if (i < n && p[i] == '.') {
        ++i;
        while (i < n && is_digit(p[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        if (i < n && (p[i] == '+' || p[i] == '-'))
            ++i;
        size_t ed = 0;
        while (i < n && is_digit(p[i])) {
            ++i;
            ++ed;
        }
        if (ed == 0)
            return false;
    }
    // Text left over, as in "1.5x", refuses the token. The length limit leaves room for the NUL in
    // buf.
    if (i != n || n > 63)
        return false;
    char buf[64];
    std::memcpy(buf, p, n);
    buf[n] = '\0';
    errno = 0;
    float f = std::strtof(buf, nullptr);
    // A value too large for single precision, such as "1e39", comes back infinite and is refused.
    if (!std::isfinite(f))
        return false;
    v = f;
    return true;
}

} // namespace

ParseStatus parse_fields(const char* text, const char* pattern, ParsedLine& out)
{
    // Clearing out first is what makes absent optional fields read as 0. With the pattern "TTr|r"
    // the line "1 2 4.5" gives iv 1, 2 and rv 4.5, 0, with nr at 1.
    out = ParsedLine{};
    const char* p = text;
    bool optional = false;
    for (const char* q = pattern; *q != '\0'; ++q) {
        char kind = *q;
        if (kind == '|') {
            // Holds for all later fields. It excuses only a line that ends early: an optional
            // field that is present but malformed still fails.
            optional = true;
            continue;
        }
        size_t maxlen = 0;
        if (kind == 'w') {
            // Reads the number after w: "w12" gives maxlen 12 and leaves q on the last digit, for
            // the loop to step past.
            while (is_digit(q[1])) {
                maxlen = maxlen * 10 + static_cast<size_t>(q[1] - '0');
                ++q;
            }
        }
        p = skip_blanks(p);
        if (*p == '\0') {
            if (optional)
                return PARSE_OK;   // the rest stay 0
            return PARSE_MALFORMED;
        }
        switch (kind) {
        case 'T':
        case 'i': {
            if (out.ni >= 16)
                return PARSE_MALFORMED;
            size_t n = token_length(p);
            int v = 0;
            if (!parse_int(p, n, v))
                return PARSE_MALFORMED;
            if (kind == 'T' && (v < 0 || v > 999))
                return PARSE_BADTYPE;
            out.iv[out.ni++] = v;
            p += n;
            break;
        }
        case 'r': {
            if (out.nr >= 16)
                return PARSE_MALFORMED;
            size_t n = token_length(p);
            float v = 0;
            if (!parse_real(p, n, v))
                return PARSE_MALFORMED;
            out.rv[out.nr++] = v;
            p += n;
            break;
        }
        case 'w': {
            if (out.ns >= 2)
                return PARSE_MALFORMED;
            size_t n = token_length(p);
            // A word that is too long is refused, not cut, since a shortened name could match
            // another one.
            if (n > maxlen || n >= sizeof out.sv[0])
                return PARSE_MALFORMED;
            std::memcpy(out.sv[out.ns], p, n);
            out.sv[out.ns][n] = '\0';
            ++out.ns;
            p += n;
            break;
        }
        case 'D':
        case 'N': {
            // Fixed-width text taken as it stands, blanks included.
            size_t width = kind == 'D' ? 22 : 20;
            // strnlen stops at the line's NUL, so a line shorter than the field is refused before
            // the copy could run past it.
            if (out.ns >= 2 || strnlen(p, width) < width)
                return PARSE_MALFORMED;
            std::memcpy(out.sv[out.ns], p, 20);
            out.sv[out.ns][20] = '\0';
            ++out.ns;
            p += width;
            break;
        }
        case 'R': {
            if (out.ns >= 2)
                return PARSE_MALFORMED;
            size_t n = strnlen(p, 25);
            // Blanks are laid down first, so "ALA" at the end of the line becomes ALA and 22
            // blanks.
            std::memset(out.sv[out.ns], ' ', 25);
            std::memcpy(out.sv[out.ns], p, n);
            out.sv[out.ns][25] = '\0';
            ++out.ns;
            p += n;
            break;
        }
        default:
            return PARSE_MALFORMED;
        }
        // A field must end at a blank or at the end of the line (fixed-width
        // fields end where their width does).
        if (kind != 'D' && kind != 'N' && kind != 'R' && *p != '\0' && !is_blank(*p))
            return PARSE_MALFORMED;
    }
    return PARSE_OK;
}

const char* first_word(const char* line, char* word, size_t wordsize)
{
    const char* p = skip_blanks(line);
    size_t n = token_length(p);
    // The word must leave room for its NUL. On nullptr the caller's buffer is left unchanged.
    if (n == 0 || n >= wordsize)
        return nullptr;
    std::memcpy(word, p, n);
    word[n] = '\0';
    return p + n;
}

void copy_field(char* dst, size_t dstsize, const char* src)
{
    // dstsize must be at least 1, because 0 would wrap round in the subtraction. src is read for
    // dstsize - 1 characters at most.
    size_t n = strnlen(src, dstsize - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

const char* parse_status_text(ParseStatus st)
{
    switch (st) {
    case PARSE_BADTYPE: return "type number outside 0..999";
    case PARSE_MALFORMED: return "missing or malformed field";
    default: return "";
    }
}

// Keeps the pointers and the reference, not copies, so path, caption and status must outlive the
// report.
LineReport::LineReport(const char* path, Status& st, const char* caption) : path_(path), st_(st), caption_(caption) {}

void LineReport::skip(int lineno, const char* keyword, const char* why)
{
    ++count_;
    char msg[600];
    std::snprintf(msg, sizeof msg, "%s line %d (%s) skipped: %s\n", path_, lineno, keyword, why);
    // Printed through "%s" because the path or keyword may itself contain percent signs.
    std::printf("%s", msg);
    if (outfile != nullptr)
        std::fputs(msg, outfile);
}

void LineReport::finish()
{
    if (finished_)
        return;
    // Set before the count is tested, so a second call adds no second warning; with nothing
    // skipped the status stays as it was.
    finished_ = true;
    if (count_ == 0)
        return;
    char msg[600];
    std::snprintf(msg, sizeof msg, "%d line(s) of %s could not be read and were skipped.\nSee voran.out for the list.",
                  count_, path_);
    st_.warn(msg, caption_);
}

void fill_bond_row(BondPrm& r, const ParsedLine& f)
{
    make_type_key(r.key, f.iv, 2);
    r.k = f.rv[0];
    r.len = f.rv[1];
}

void fill_angle_row(AnglePrm& r, const ParsedLine& f)
{
    make_type_key(r.key, f.iv, 3);
    r.k = f.rv[0];
    // Ideal angles missing from the line arrive as 0, from the clearing in parse_fields.
    for (int a = 0; a < 3; ++a)
        r.ang[a] = f.rv[1 + a];
}

void fill_vdwpr_row(VdwPrPrm& r, const ParsedLine& f)
{
    make_type_key(r.key, f.iv, 2);
    // The two type numbers are kept as written, beside the key made from them.
    r.t1 = f.iv[0];
    r.t2 = f.iv[1];
    r.radius = f.rv[0];
    r.epsilon = f.rv[1];
}

void store_mmffchrg(const ParsedLine& f)
{
    // The type number is the row index and is not checked here, so the line must have been parsed
    // with a leading T, which limits it to 0..999.
    ChargePrm& r = chargeprm.row[f.iv[0]];
    r.type = f.iv[0];
    r.charge = f.rv[0];
    r.mmff_fcadj = f.rv[1];
    r.mmff_fcharge = f.rv[2];
}

void store_vdwmmff(const ParsedLine& f)
{
    VdwPrm& v = vdwprm[f.iv[0]];
    v.alpha = f.rv[0];
    v.n = f.rv[1];
    v.a = f.rv[2];
    v.g = f.rv[3];
    // Only the first character of the word is kept; for an absent word that is the NUL.
    v.da = f.sv[0][0];
}

void torsion_terms(const ParsedLine& f, int firstint, int sortcount, int keep, float* v, int* n)
{
    float vv[6] = {0, 0, 0, 0, 0, 0};
    int nn[6] = {0, 0, 0, 0, 0, 0};
    // Real k pairs with int firstint + k: with firstint 4 and two reals, iv[4] and iv[5] are their
    // periodicities. Terms beyond f.nr stay 0. sortcount and keep must not exceed 6, the length of
    // the work arrays.
    for (int k = 0; k < f.nr && k < sortcount; ++k) {
        vv[k] = f.rv[k];
        nn[k] = f.iv[firstint + k];
    }
    // Sorting comes before the cut to keep, so the terms kept are chosen by their sorted place and
    // not by their order on the line.
    sort_torsion_terms(sortcount, vv, nn);
    for (int k = 0; k < keep; ++k) {
        v[k] = vv[k];
        n[k] = nn[k];
    }
}
