# Shared helpers of the scripts that turn published force-field values (the
# keyword files under ../shared/reference/forcefields) into this program's
# parameter files: reading the published layout, writing ours, counting rows.
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)
REFERENCE = os.path.normpath(os.path.join(DATA, "..", "..", "shared", "reference", "forcefields"))


def reference_path(name):
    """Path of a published file; the folder may be overridden by VX_PRM_REFERENCE."""
    folder = os.environ.get("VX_PRM_REFERENCE", REFERENCE)
    path = os.path.join(folder, name)
    if not os.path.isfile(path):
        sys.exit("published file not found: %s (set VX_PRM_REFERENCE to its folder)" % path)
    return path


ATOM_RE = re.compile(r'^atom\s+(\d+)\s+(\S+)\s+"([^"]*)"\s+(\d+)\s+(\S+)\s+(\d+)\s*$')


class Published:
    """The lines of a published file by keyword, in file order, as token lists
    (strings kept as written so that copied numbers stay byte for byte)."""

    def __init__(self, name):
        self.name = name
        self.rows = {}
        self.atoms = {}      # type -> (symbol, description, atnum, mass string, valence)
        self.units = {}      # unit and rule keywords -> value string
        with open(reference_path(name), encoding="latin-1") as f:
            for line in f:
                line = line.rstrip("\r\n")
                words = line.split()
                for i, word in enumerate(words):
                    if word.startswith("!"):     # a published remark after the values
                        words = words[:i]
                        break
                if not words:
                    continue
                key = words[0]
                if key == "atom":
                    m = ATOM_RE.match(line)
                    if m is None:
                        sys.exit("%s: unreadable atom line: %s" % (name, line))
                    t = int(m.group(1))
                    self.atoms[t] = (m.group(2), m.group(3).strip(), int(m.group(4)), m.group(5), int(m.group(6)))
                    continue
                if len(words) == 2 and not key[0].isdigit():
                    self.units[key] = words[1]
                self.rows.setdefault(key, []).append(words[1:])

    def get(self, key):
        return self.rows.get(key, [])


def num(s):
    return float(s)


def fmt(x, places):
    """A converted value: fixed decimals, never '-0.000'."""
    s = "%.*f" % (places, x)
    if float(s) == 0.0:
        s = "%.*f" % (places, 0.0)
    return s


def neg(s):
    """The published number with its sign changed, as text."""
    s = s.strip()
    if s.startswith("-"):
        return s[1:]
    if float(s) == 0.0:
        return s
    return "-" + s.lstrip("+")


def torsion_pairs(triplets):
    """Published (amplitude, phase, periodicity) triplets as (amplitude,
    signed periodicity): phase 0 gives +n, phase 180 gives -n."""
    out = []
    for i in range(0, len(triplets), 3):
        v, phase, n = triplets[i], float(triplets[i + 1]), int(triplets[i + 2])
        if abs(phase) < 1e-6:
            out.append((v, n))
        elif abs(abs(phase) - 180.0) < 1e-6:
            out.append((v, -n))
        else:
            raise ValueError("phase %s is neither 0 nor 180" % triplets[i + 1])
    return out


def torsion_order(t):
    """The key order the torsion lookups build: lower centre type second; with
    equal centres the lower outer type first."""
    a, b, c, d = t
    if b > c or (b == c and a > d):
        return (d, c, b, a)
    return (a, b, c, d)


def description(text):
    """The 22-character description field: at most 20 characters kept, no
    leading blank (the field begins at its first non-blank character)."""
    text = text.strip().replace('"', "'")
    if not text:
        text = "-"
    return text[:20].ljust(22)


# Reader tables and the keywords that fill them, for the row summary that the
# tests compare with what the reader loaded.
COUNT_KEYS = [
    ("atom", ("atom", "atomopls")),
    ("vdw", ("vdw", "vdwmmff")),
    ("bond", ("bond",)), ("bond3", ("bond3",)), ("bond4", ("bond4",)), ("bond5", ("bond5",)),
    ("electroi", ("electroi",)), ("electroj", ("electroj",)),
    ("angle", ("angle",)), ("angle3", ("angle3",)), ("angle4", ("angle4",)), ("angle5", ("angle5",)),
    ("strbnd", ("strbnd",)), ("angang", ("angang",)), ("opbend", ("opbend",)),
    ("torsion", ("torsion",)), ("torsion4", ("torsion4",)), ("torsion5", ("torsion5",)),
    ("imptors", ("imptors", "improper")), ("strtors", ("strtors",)),
    ("vdwpr", ("vdwpr",)), ("dipole", ("dipole",)), ("charge", ("charge",)),
    ("piatom", ("piatom",)), ("pibond", ("pibond",)),
    ("pibond44i", ("pibond44i",)), ("pibond55i", ("pibond55i",)),
]


# Keywords whose last fields may be left out: a note may not follow them.
OPTIONAL_TAIL = {"angle", "angle3", "angle4", "angle5", "angdel", "ang3del", "ang4del", "piangle", "vdw",
                 "torsion", "torsion4", "torsion5", "torsiondel", "pitorsion", "imptors", "strbnd"}


class PrmWriter:
    """Collects the lines of one parameter file; rows are written only through
    row(), which counts them per keyword."""

    def __init__(self):
        self.lines = []
        self.counts = {}

    def text(self, s=""):
        self.lines.append(s)

    def section(self, title):
        self.lines.append("")
        self.lines.append("# " + title)
        self.lines.append("")

    def row(self, keyword, *fields, note=None, complete=False):
        """complete: every optional field is written, so that a note may
        follow the row on its line (the reader reads a note beginning
        "estimated" as the row's mark)."""
        parts = [keyword.ljust(10)]
        for f in fields:
            parts.append(str(f).rjust(5) if isinstance(f, int) else str(f))
        line = " ".join(parts)
        if note and keyword in OPTIONAL_TAIL and not complete:
            # the reader would take the note for a missing optional field
            self.lines.append("#   " + note + ":")
        elif note:
            line += "   ! " + note
        self.lines.append(line)
        self.counts[keyword] = self.counts.get(keyword, 0) + 1

    def atom(self, t, sym, desc, atnum, mass, valence, aux, tclass, eqclass, oplsclass, note=None):
        self.row("atom", t, sym.ljust(3), description(desc), "%3d" % atnum, mass.rjust(9),
                 "%2d" % valence, "%d" % aux, "%4d" % tclass, "%4d" % eqclass, "%4d" % oplsclass, note=note)

    def summary(self):
        parts = []
        for name, keys in COUNT_KEYS:
            n = sum(self.counts.get(k, 0) for k in keys)
            parts.append("%s=%d" % (name, n))
        return parts

    def write(self, path, header):
        out = list(header)
        summary = self.summary()
        out.append("#")
        out.append("# Rows written by the script (table=rows; the tests compare them with what")
        out.append("# the reader loads):")
        for i in range(0, len(summary), 8):
            out.append("#   rows: " + " ".join(summary[i:i + 8]))
        body = out + self.lines
        data = "\n".join(line.rstrip() for line in body) + "\n"
        with open(path, "w", encoding="ascii", newline="\n") as f:
            f.write(data)


def header(title, sources, script, notes):
    lines = ["# " + title, "#"]
    lines.append("# Generated by data/tools/%s; do not edit by hand, run the script again." % script)
    lines.append("# The numbers come from the literature below (as read from the published")
    lines.append("# keyword files %s); where a row is this program's own" % ", ".join(sources))
    lines.append("# choice, its note after '!' says where it came from.")
    lines.append("#")
    for n in notes:
        lines.append("# " + n if n else "#")
    return lines


def literature(pub):
    """The literature paragraphs of a published file, as comment lines."""
    out = []
    with open(reference_path(pub.name), encoding="latin-1") as f:
        text = f.read().split("\n")
    start = None
    for i, line in enumerate(text):
        if "Literature References" in line:
            start = i
            break
    if start is None:
        return out
    i = start + 1
    while i < len(text) and (text[i].strip().startswith("#") or not text[i].strip()):
        i += 1
    while i < len(text):
        line = text[i]
        if line.strip().startswith("##"):
            break
        out.append(("#   " + line.strip()) if line.strip() else "#")
        i += 1
    while out and out[-1] == "#":
        out.pop()
    return out


# ---------------------------------------------------------------------------
# The MM2/MM3 families of keyword rows, translated into this program's layout
# under a map of published type numbers to this program's type numbers.

def program_elements():
    """Symbol, atomic number and average mass of every element, from the
    program's own element table (src/model/elements.cpp)."""
    path = os.path.join(DATA, "..", "src", "model", "elements.cpp")
    out = {}
    pat = re.compile(r'\{"([A-Za-z]+)",\s*(\d+),\s*([0-9.]+)f,\s*([0-9.]+)f,\s*([0-9.]+)f,\s*([0-9.]+)f,\s*(\d+)\}')
    with open(path, encoding="ascii") as f:
        for m in pat.finditer(f.read()):
            out[int(m.group(2))] = {"symbol": m.group(1), "mass": m.group(3), "covalent": m.group(5),
                                    "vdw": m.group(6), "qfx": int(m.group(7))}
    if len(out) != 103:
        sys.exit("element table not understood: %d elements read" % len(out))
    return out


# Slater's rules: effective nuclear charge and effective principal quantum
# number of the valence p orbital, by atomic number.
SLATER = {5: (2.60, 2.0), 6: (3.25, 2.0), 7: (3.90, 2.0), 8: (4.55, 2.0), 9: (5.20, 2.0),
          14: (4.15, 3.0), 15: (4.80, 3.0), 16: (5.45, 3.0), 17: (6.10, 3.0), 34: (6.95, 3.7)}
VALENCE_ELECTRONS = {5: 3, 6: 4, 7: 5, 8: 6, 9: 7, 14: 4, 15: 5, 16: 6, 17: 7, 34: 6}


class Family:
    """Writes the bonded and pi rows of a published MM2/MM3 file.

    tmap maps published type numbers to program type numbers (0 stays 0, the
    wildcard); ring4 optionally maps the types of the four-ring tables once
    more (extra rows for ring types of their own); atnum gives the atomic
    number of a program type."""

    def __init__(self, w, pub, tmap, atnum, ring4=None, pimap=None, pairdup=None, rank=None):
        self.w, self.pub, self.tmap, self.atnum = w, pub, dict(tmap), atnum
        self.tmap[0] = 0
        self.ring4 = ring4 or {}
        self.pimap = dict(pimap or {})
        self.pairdup = dict(pairdup or {})
        # With several published types behind one program type, the rows of the
        # preferred types (lower rank) come first, so theirs win a shared key.
        self.rank = dict(rank or {})
        self.seen = set()
        self.pirows = []
        self.piatom_rows = {}
        self.bonds = {}
        self.dipoles = {}
        # bonded rows as written, (table, key, fields), for bonded_copy
        self.bonded = []
        # rows written by bonded_copy, in the same form
        self.copied = []
        # "generated" or "estimated": the mark of rows this program completes
        # (a published angle row without a value for some hydrogen counts); None
        # copies such rows as published
        self.fill_label = None
        self.dropped = {}
        self.notes = []

    def m(self, words, n, extra=None):
        out = []
        for s in words[:n]:
            t = int(s)
            if extra is not None and t in extra:
                out.append(extra[t])
            elif t in self.tmap:
                out.append(self.tmap[t])
            else:
                return None
        return out

    def ordered(self, rows, n):
        if not self.rank:
            return rows
        def prio(r):
            ranks = [self.rank.get(int(x), 0) for x in r[:n]]
            return (max(ranks), sum(ranks))
        return sorted(rows, key=prio)

    def drop(self, key):
        self.dropped[key] = self.dropped.get(key, 0) + 1

    def fresh(self, table, key):
        k = (table,) + tuple(key)
        if k in self.seen:
            self.drop(table + " (same key twice after renumbering; the first kept)")
            return False
        self.seen.add(k)
        return True

    def bond_tables(self):
        for src, dst in (("bond", "bond"), ("bond3", "bond3"), ("bond4", "bond4"), ("bond5", "bond5")):
            rows = self.ordered(self.pub.get(src), 2)
            if not rows:
                continue
            self.w.section("%s: force constant (mdyn/A), reference length (A); lower type first" % dst)
            maps = [None] + ([self.ring4] if dst == "bond4" and self.ring4 else [])
            for extra in maps:
                for r in rows:
                    t = self.m(r, 2, extra)
                    if t is None:
                        if extra is None:
                            self.drop(src + " (type with no counterpart)")
                        continue
                    if extra is not None and t == self.m(r, 2):
                        continue
                    t.sort()
                    if not self.fresh(dst, t):
                        continue
                    self.w.row(dst, t[0], t[1], r[2].rjust(9), r[3].rjust(8))
                    self.bonds[(dst,) + tuple(t)] = (r[2], r[3])
                    self.bonded.append((dst, tuple(t), [r[2].rjust(9), r[3].rjust(8)]))

    def angle_tables(self):
        groups = (("angle", ("angle", "anglep")), ("angle3", ("angle3",)), ("angle4", ("angle4",)),
                  ("angle5", ("angle5",)))
        for dst, srcs in groups:
            rows = [(s, r) for s in srcs for r in self.ordered(self.pub.get(s), 3)]
            if not rows:
                continue
            self.w.section("%s: force constant (mdyn A/rad2), reference angles (deg) with 0, 1, 2 "
                           "hydrogens on the centre; lower end type first%s"
                           % (dst, "; the published in-plane angles of trigonal centres follow the others"
                              if "anglep" in srcs and self.pub.get("anglep") else ""))
            maps = [None] + ([self.ring4] if dst == "angle4" and self.ring4 else [])
            for extra in maps:
                for src, r in rows:
                    t = self.m(r, 3, extra)
                    if t is None:
                        if extra is None:
                            self.drop(src + " (type with no counterpart)")
                        continue
                    if extra is not None and t == self.m(r, 3):
                        continue
                    if t[0] > t[2]:
                        t = [t[2], t[1], t[0]]
                    if not self.fresh(dst, t):
                        continue
                    vals = [v.rjust(8) for v in r[3:7]]
                    angs = [num(v) for v in vals[1:]]
                    if self.fill_label and len(angs) == 3 and 0.0 in angs and any(a != 0.0 for a in angs):
                        # A reference angle of 0 for one hydrogen count is no
                        # value (the program would bend the angle to 0
                        # degrees): the nearest count's value stands in.
                        fixed = list(vals)
                        for h in range(3):
                            if angs[h] == 0.0:
                                near = sorted((abs(h - g), g) for g in range(3) if angs[g] != 0.0)[0][1]
                                fixed[1 + h] = vals[1 + near]
                        self.w.row(dst, t[0], t[1], t[2], *fixed, complete=True,
                                   note="%s: the published row %s has no angle for some hydrogen counts; "
                                   "the nearest count's" % (self.fill_label, " ".join(x.strip() for x in vals)))
                        vals = fixed
                    else:
                        self.w.row(dst, t[0], t[1], t[2], *vals)
                    self.bonded.append((dst, tuple(t), vals))

    def strbnd(self, capacity=500):
        """Stretch-bend rows by the number of hydrogen (or lone-pair) ends h: the
        program applies constant k[h] to both bonds and leaves the bond to a
        hydrogen end out when k[2] is 0. When the rows do not fit the table,
        the centres whose rows all agree get one row keyed 0, centre, 0 (the
        lookup's fallback key) after the rows that differ from it."""
        rows = self.pub.get("strbnd")
        if not rows:
            return
        self.w.section("strbnd: constants for angles with 0, 1 and 2 hydrogen (or lone-pair) ends; with one\n"
                       "# such end the third constant is that of its bond (0 leaves the bond out)")
        unequal = 0
        mixed = 0
        zero = "0.000"
        out = []
        for r in rows:
            t = self.m(r, 3)
            if t is None:
                self.drop("strbnd (type with no counterpart)")
                continue
            c1, c2 = r[3], r[4]
            light = [self.atnum(t[0]) <= 1, self.atnum(t[2]) <= 1]
            h = light.count(True)
            if t[0] > t[2]:
                t = [t[2], t[1], t[0]]
            if not self.fresh("strbnd", t):
                continue
            if h == 0:
                if num(c1) != num(c2):
                    unequal += 1
                k = [c1, zero, zero]
            elif h == 1:
                heavy, light_k = (c2, c1) if light[0] else (c1, c2)
                if num(light_k) != 0.0 and num(light_k) != num(heavy):
                    mixed += 1
                k = [zero, heavy, light_k]
            else:
                k = [zero, zero, c1]
            if all(num(x) == 0.0 for x in k):
                self.drop("strbnd (all constants zero)")
                continue
            out.append((t, h, k))
        if len(out) > capacity:
            by_centre = {}
            for t, h, k in out:
                by_centre.setdefault(t[1], []).append((t, h, k))
            rows_out, centre_rows = [], []
            zero_rows = [0]
            for c in sorted(by_centre):
                group = by_centre[c]
                vec = [None, None, None]
                votes = [{}, {}, {}]
                for t, h, k in group:
                    idx = [h] + ([2] if h == 1 else [])
                    for i in idx:
                        votes[i][k[i]] = votes[i].get(k[i], 0) + 1
                for i in range(3):
                    if votes[i]:
                        vec[i] = max(sorted(votes[i]), key=lambda v: votes[i][v])
                cvec = [v if v is not None else zero for v in vec]
                for t, h, k in group:
                    same = k[h] == cvec[h] and (h != 1 or (num(k[2]) == 0.0) == (num(cvec[2]) == 0.0))
                    if not same:
                        rows_out.append((t, k))
                # The centre row's third constant also serves angles with two
                # hydrogen ends, which the published rows give no term: keep
                # them without one.
                if num(cvec[2]) != 0.0:
                    lights = sorted({x for t, h, k in group if h == 1 for x in (t[0], t[2])
                                     if self.atnum(x) <= 1})
                    have = {(t[0], t[2]) for t, h, k in group if h == 2}
                    for i, a in enumerate(lights):
                        for b in lights[i:]:
                            if (a, b) not in have:
                                rows_out.append(([a, c, b], [zero, zero, zero]))
                                zero_rows[0] += 1
                centre_rows.append(([0, c, 0], cvec))
            final = rows_out + centre_rows
            self.notes.append("stretch-bend: the %d published rows do not fit the table of %d; %d rows keyed by "
                              "the centre (0, centre, 0) stand for them, after %d rows that differ from their "
                              "centre's and %d zero rows that keep angles with two hydrogen ends without a term"
                              % (len(out), capacity, len(centre_rows), len(rows_out) - zero_rows[0], zero_rows[0]))
        else:
            final = [(t, k) for t, h, k in out]
        for t, k in final:
            self.w.row("strbnd", t[0], t[1], t[2], *[x.rjust(8) for x in k])
            self.bonded.append(("strbnd", tuple(t), [x.rjust(8) for x in k]))
        if unequal:
            self.notes.append("%d stretch-bend rows give the two bonds of a hydrogen-free angle different "
                              "constants; the program takes one, the first bond's" % unequal)
        if mixed:
            self.notes.append("%d stretch-bend rows give the bond to the hydrogen end another non-zero constant "
                              "than the heavy-atom bond; the program applies the heavy-atom bond's to both" % mixed)

    def angang(self):
        rows = self.pub.get("angang")
        if not rows:
            return
        self.w.section("angang: angle-angle constants of a centre type, by hydrogen ends (0, 1, 2)")
        for r in rows:
            t = self.m(r, 1)
            if t is None:
                self.drop("angang (type with no counterpart)")
                continue
            self.w.row("angang", t[0], *[v.rjust(8) for v in r[1:4]])

    def opbend(self):
        rows = self.pub.get("opbend")
        if not rows:
            return
        self.w.section("opbend: out-of-plane constant (mdyn A/rad2); key 0, trigonal centre, bent atom, 0")
        for r in rows:
            t = self.m(r, 4)
            if t is None:
                self.drop("opbend (type with no counterpart)")
                continue
            key = [0, t[1], t[0], 0]
            if not self.fresh("opbend", key):
                continue
            self.w.row("opbend", *key, r[4].rjust(8))
            self.bonded.append(("opbend", tuple(key), [r[4].rjust(8)]))

    def torsion_tables(self):
        for src in ("torsion", "torsion4", "torsion5"):
            rows = self.ordered(self.pub.get(src), 4)
            if not rows:
                continue
            self.w.section("%s: amplitude (kcal/mol before torsionunit) and signed periodicity "
                           "(negative: phase 180)" % src)
            maps = [None] + ([self.ring4] if src == "torsion4" and self.ring4 else [])
            for extra in maps:
                for r in rows:
                    t = self.m(r, 4, extra)
                    if t is None:
                        if extra is None:
                            self.drop(src + " (type with no counterpart)")
                        continue
                    if extra is not None and t == self.m(r, 4):
                        continue
                    t = list(torsion_order(t))
                    if not self.fresh(src, t):
                        continue
                    pairs = torsion_pairs(r[4:])
                    fields = []
                    for v, n in pairs:
                        fields += [v.rjust(8), ("%d" % n).rjust(2)]
                    self.w.row(src, *t, *fields)
                    self.bonded.append((src, tuple(t), fields))

    def strtors(self):
        rows = self.pub.get("strtors")
        if not rows:
            return
        self.w.section("strtors: stretch-torsion constant of the central bond (threefold term)")
        for r in rows:
            t = self.m(r, 4)
            if t is None:
                self.drop("strtors (type with no counterpart)")
                continue
            vals = [num(x) for x in r[4:13]]
            if any(v != 0.0 for i, v in enumerate(vals) if i != 5):
                self.drop("strtors (terms other than the central threefold one)")
                continue
            key = sorted([t[1], t[2]])
            if not self.fresh("strtors", key):
                continue
            self.w.row("strtors", key[0], key[1], r[9].rjust(8))

    def vdwpr(self):
        rows = [("vdwpair", r) for r in self.pub.get("vdwpair")] + [("hbond", r) for r in self.pub.get("hbond")]
        if not rows:
            return
        self.w.section("vdwpr: pair radius (A) and depth (kcal/mol); lower type first")
        for src, r in rows:
            t = self.m(r, 2)
            if t is None:
                self.drop(src + " (type with no counterpart)")
                continue
            t.sort()
            if not self.fresh("vdwpr", t):
                continue
            self.w.row("vdwpr", t[0], t[1], r[2].rjust(8), r[3].rjust(8),
                       note="hydrogen bond" if src == "hbond" else None)
            d = sorted(self.pairdup.get(x, x) for x in t)
            if d != t and self.fresh("vdwpr", d):
                self.w.row("vdwpr", d[0], d[1], r[2].rjust(8), r[3].rjust(8),
                           note="as %d-%d (metal in the typing's numbering)" % tuple(t))

    def dipole(self):
        rows = self.pub.get("dipole")
        if not rows:
            return
        self.w.section("dipole: bond moment (debye), positive end towards the first type; lower type first")
        for r in rows:
            t = self.m(r, 2)
            if t is None:
                self.drop("dipole (type with no counterpart)")
                continue
            mu = r[2]
            if t[0] > t[1]:
                t = [t[1], t[0]]
                mu = neg(mu)
            if not self.fresh("dipole", t):
                continue
            self.w.row("dipole", t[0], t[1], mu.rjust(8))
            self.dipoles[tuple(t)] = mu
        for src in ("dipole3", "dipole4", "dipole5"):
            for _ in self.pub.get(src):
                self.drop(src + " (the program has no keyword for ring bond dipoles)")

    def electroneg(self):
        rows = self.pub.get("electneg")
        if not rows:
            return
        self.w.section("electroi / electroj: bond-length correction (A) of the bond of classes lower*1000+higher\n"
                       "# for an atom of the given class on the lower-class atom (i) or the higher-class atom (j)")
        for r in rows:
            t = self.m(r, 3)
            if t is None:
                self.drop("electneg (type with no counterpart)")
                continue
            i, j, k = t
            lo, hi = min(i, j), max(i, j)
            # published: the correction of bond i-j for an atom k attached to j
            kw = "electroi" if j == lo else "electroj"
            if not self.fresh(kw, (lo, hi, k)):
                continue
            self.w.row(kw, 0, "%7d" % (lo * 1000 + hi), "%4d" % k, r[3].rjust(9))

    def pi_tables(self, pimap_note):
        rows = self.pub.get("piatom")
        if not rows:
            return
        self.w.section("piatom: electrons, published ionization potential (eV; kept for reference), one-centre\n"
                       "# repulsion (eV), 2*Slater exponent, the same as divisor, VSIP coefficients c2 c1 c0, valence\n"
                       "# electrons. With c2 = c1 = 0 and c0 = -IP the VSIP is the published ionization potential,\n"
                       "# and the one-centre integral is the published repulsion at the neutral exponent. " + pimap_note)
        pimap = dict(self.tmap)
        pimap.update(self.pimap)
        done = set()
        self.piatoms = []
        for r in rows:
            t0 = int(r[0])
            t = pimap.get(t0)
            if t is None or t in done:
                self.drop("piatom (type with no counterpart)")
                continue
            done.add(t)
            z = self.atnum(t)
            zeff, nstar = SLATER[z]
            zz = 2.0 * zeff / nstar
            vals = [r[1].rjust(5), r[2].rjust(8), r[3].rjust(8), fmt(zz, 4), fmt(zz, 4),
                    "0.0", "0.0", neg(r[2]).rjust(7), "%d" % VALENCE_ELECTRONS[z]]
            self.w.row("piatom", t, *vals)
            self.piatom_rows[t] = vals
            self.piatoms.append(t)
        pubbond = {}
        for tab in ("bond", "bond4", "bond5"):
            for r in self.pub.get(tab):
                pubbond.setdefault((tab,) + tuple(sorted((int(r[0]), int(r[1])))), (r[2], r[3]))
        pubdip = {}
        for r in self.pub.get("dipole"):
            a, b = int(r[0]), int(r[1])
            pubdip.setdefault((min(a, b), max(a, b)), r[2] if a <= b else neg(r[2]))
        specs = (("pibond", "pibond", "bond"), ("pibond5", "pibond55i", "bond5"), ("pibond4", "pibond44i", "bond4"))
        for src, dst, bondtab in specs:
            rows = self.pub.get(src)
            if not rows:
                continue
            self.w.section("%s: k and length at pi bond order 1 (the published bond row of the pair), bond\n"
                           "# dipole, k slope, length slope (the published pair values) and 0 (linear in the order):\n"
                           "# k(P) = k - dk (1 - P), r(P) = r + dr (1 - P)" % dst)
            for r in rows:
                t = [pimap.get(int(r[0])), pimap.get(int(r[1]))]
                if None in t:
                    self.drop(src + " (type with no counterpart)")
                    continue
                swapped = t[0] > t[1]
                t.sort()
                # the bond and dipole rows of the published pair, in the published numbering
                pa, pb = sorted((int(r[0]), int(r[1])))
                b = pubbond.get((bondtab, pa, pb)) or pubbond.get(("bond", pa, pb))
                if b is None:
                    self.drop(src + " (no published bond row for the pair)")
                    continue
                if not self.fresh(dst, t):
                    continue
                mu = pubdip.get((pa, pb), "0.000")
                if swapped:
                    mu = neg(mu)
                vals = [b[0].rjust(8), b[1].rjust(8), mu.rjust(7), r[2].rjust(8), r[3].rjust(7), "0.0"]
                self.w.row(dst, t[0], t[1], *vals)
                self.pirows.append((dst, t, vals))

    def report(self):
        out = []
        for k in sorted(self.dropped):
            out.append("%5d rows left out: %s" % (self.dropped[k], k))
        return out + self.notes

    def pi_copy(self, src, new, note, electrons=None, bonds=True):
        """Pi rows for a type that has no published ones: those of src again;
        electrons, when given, replaces the pi-electron count of the atom row.
        The copied bond rows count as the new type's own for later copies.
        bonds=False copies the atom row alone (the type's pi bonds are
        published)."""
        self.w.section("pi rows of type %d: %s" % (new, note))
        if src in self.piatom_rows and new not in self.piatom_rows:
            vals = list(self.piatom_rows[src])
            if electrons is not None:
                vals[0] = electrons.rjust(len(vals[0]))
            self.w.row("piatom", new, *vals, note="as type %d" % src if electrons is None else
                       "as type %d, %s pi electrons" % (src, electrons))
            self.piatom_rows[new] = vals
            self.piatoms.append(new)
        added = []
        for dst, t, vals in list(self.pirows) if bonds else []:
            if src not in t:
                continue
            for nt in ([new if x == src else x for x in t], [new, src] if t == [src, src] else None):
                if nt is None:
                    continue
                nt = sorted(nt)
                if ("%s" % dst,) + tuple(nt) in self.seen:
                    continue
                self.seen.add((dst,) + tuple(nt))
                self.w.row(dst, nt[0], nt[1], *vals, note="as %d-%d" % tuple(t))
                added.append((dst, nt, vals))
        self.pirows.extend(added)

    def bonded_copy(self, src, new, note, tables=("bond", "angle", "strbnd", "opbend", "torsion")):
        """Bonded rows for a type that has few published ones: every row of
        the chain tables with type src in one position is written again with
        new in that position, unless the table already has a row with that key
        (a published row of the new type wins). One position at a time, and
        only from the written rows, not from earlier copies: a row holding the
        new type twice (two radical centres in one angle) is not made."""
        self.w.section("bonded rows of type %d: %s" % (new, note))
        added = []
        for dst, t, vals in self.bonded:
            if dst not in tables:
                continue
            for i, x in enumerate(t):
                if x != src or (dst == "opbend" and i in (0, 3)):
                    continue
                nt = list(t)
                nt[i] = new
                if dst == "bond":
                    nt.sort()
                elif dst in ("angle", "strbnd"):
                    if nt[0] > nt[2]:
                        nt = [nt[2], nt[1], nt[0]]
                elif dst == "torsion":
                    nt = list(torsion_order(nt))
                key = (dst,) + tuple(nt)
                if key in self.seen:
                    continue
                self.seen.add(key)
                self.w.row(dst, *nt, *vals, note="as type %d: %s" % (src, "-".join(str(v) for v in t)))
                added.append((dst, tuple(nt), vals))
        self.copied.extend(added)
        return len(added)

    def pi_bond_with_slopes(self, pair, slopes_of, note):
        """A pi bond row for a pair whose published bond row holds its
        constants at pi bond order 1 but that has no published pi row: k and
        length from the published bond row of the pair, its published dipole,
        and the slopes of the published pi row of pair slopes_of."""
        pair, slopes_of = sorted(pair), sorted(slopes_of)
        inv = {v: k for k, v in self.tmap.items() if k}
        pa, pb = sorted((inv.get(pair[0]), inv.get(pair[1])))
        bond = next((r for r in self.pub.get("bond") if sorted((int(r[0]), int(r[1]))) == [pa, pb]), None)
        src = next((vals for dst, t, vals in self.pirows if dst == "pibond" and t == slopes_of), None)
        if bond is None or src is None or ("pibond",) + tuple(pair) in self.seen:
            return
        mu = "0.000"
        for r in self.pub.get("dipole"):
            if sorted((int(r[0]), int(r[1]))) == [pa, pb]:
                mu = r[2] if int(r[0]) <= int(r[1]) else neg(r[2])
                break
        self.w.section("pi bond %d-%d: %s" % (pair[0], pair[1], note))
        self.seen.add(("pibond",) + tuple(pair))
        vals = [bond[2].rjust(8), bond[3].rjust(8), mu.rjust(7), src[3], src[4], src[5]]
        self.w.row("pibond", pair[0], pair[1], *vals,
                   note="bond row of %d-%d, slopes of %d-%d" % (pa, pb, slopes_of[0], slopes_of[1]))
        self.pirows.append(("pibond", list(pair), vals))

    def pi_bond_as(self, pair, src, note, own_dipole=False):
        """A pi bond row for a pair that has none: the row of pair src again,
        in every table (chain, five- and four-ring) that has one for src.
        own_dipole: the bond dipole is the published dipole row of the pair
        itself (0 without one), the one the bond has without the pi
        calculation, not src's."""
        pair, src = sorted(pair), sorted(src)
        added = []
        mu = None
        if own_dipole:
            mu = "0.000"
            for r in self.pub.get("dipole"):
                a, b = self.tmap.get(int(r[0])), self.tmap.get(int(r[1]))
                if a is not None and b is not None and sorted((a, b)) == pair:
                    mu = r[2] if a <= b else neg(r[2])
                    break
        for dst, t, vals in self.pirows:
            if t != src or (dst,) + tuple(pair) in self.seen:
                continue
            if not added:
                self.w.section("pi bond %d-%d: %s" % (pair[0], pair[1], note))
            self.seen.add((dst,) + tuple(pair))
            vals = list(vals)
            if mu is not None:
                vals[2] = mu.rjust(len(vals[2]))
            self.w.row(dst, pair[0], pair[1], *vals,
                       note="as %d-%d%s" % (tuple(src) + (", dipole of %d-%d" % tuple(pair) if mu is not None else "",)))
            added.append((dst, list(pair), vals))
        self.pirows.extend(added)


def heat_block(path):
    """The heat-of-formation increment block that fit_heat_increments.py wrote
    at the end of the file, to be kept when the file is written again."""
    if not os.path.exists(path):
        return ""
    text = open(path).read()
    start = text.find("# --- heat-of-formation increments")
    end = text.find("# --- end of heat-of-formation increments ---")
    if start < 0 or end < 0:
        return ""
    block = text[start:end] + "# --- end of heat-of-formation increments ---\n"
    # The pi-bond rows (fit_pi_heat_increments.py) follow it.
    pstart = text.find("# --- PIHF pi-bond increments")
    pend = text.find("# --- end of PIHF pi-bond increments ---")
    if pstart >= 0 and pend >= 0:
        block += text[pstart:pend] + "# --- end of PIHF pi-bond increments ---\n"
    return block
