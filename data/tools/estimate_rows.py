# Rows for the bonds, angles and torsions that the published MM2 and MM3
# tables do not have, by one documented rule, so that every type the typing
# assigns can be set up. Used by make_qfxconst.py (QFX: the rows are this
# program's own and marked "generated"), make_mm2test.py and make_mm3.py (the
# rows are marked "estimated", and the set-up names each one it uses in
# voran.err, as MM2 and MM3 programs did).
#
# The rule, in order:
#  1. Analogue. Each type has a list of analogues: itself, the types named in
#     ANALOGUES of the force field's script (chemically closest first), then
#     every other type of the same element, those with the same number of
#     bonds first and, among them, those with more published rows first; the
#     types of delocalised (aromatic, pi) bonds come last, as their rows hold
#     bonds shortened by the delocalisation. A
#     missing bond a-b takes the published row of the first analogue pair
#     (a', b') that has one, pairs ordered by the sum of their places in the
#     two lists (at most MAXPLACE deep). An angle centre c without rows gets a
#     centre row (0, c, 0) with the values of an analogue centre's rows (the
#     row with the commonest end types of that centre); a bonded pair b-c that
#     no torsion row has as its centre gets a row (0, b, c, 0) with the values
#     of an analogue pair's torsion (the row whose ends are hydrogens where
#     there is one, else the first). The ring tables (angle3, angle4) get
#     centre rows the same way from their own rows.
#  2. Where no analogue has a row: bond lengths from additive radii and force
#     constants from additive logarithms, both fitted by least squares to the
#     force field's own published bond rows (a type without rows takes its
#     first analogue's values; an element without any, its covalent radius in
#     the program's element table and the median constant); angle centres by their number of bonds
#     (two: 180 degrees if the type is linear, else 109.5 or 120; three: 120
#     for a trigonal type, 107 for a pyramidal one; four or more: 109.5) with
#     the median published constant; torsions with no barrier but a threefold
#     0.2 kcal/mol about bonds between two tetrahedral centres.
# Rows are written after every published row of their table: the look-ups
# take the first row that matches, so a published row always wins over a
# generated one, and the generated wildcard rows (0, c, 0) and (0, b, c, 0)
# are found only when nothing published matches.
import os
import re
import sys

import prmlib_published as P

SRC = os.path.join(P.DATA, "..", "src", "forcefield", "typing")
MAXPLACE = 4

# Capacities of the program's tables (src/forcefield/params/params.h).
CAPACITY = {"bond": 3000, "bond3": 100, "bond4": 200, "angle": 3000, "angle3": 100, "angle4": 200, "torsion": 2000}


def typing_types(column):
    """Types the typing can assign in one column ("q" QFX, "m" MM3, "u"
    OPLS-UA, "a" OPLS-AA): the literals the typing rules write into it and the
    column of the QFX cross-reference table (QFX: every QFX type it lists)."""
    found = set()
    for name in sorted(os.listdir(SRC)):
        if not (name.startswith("typerules") and name.endswith(".cpp")):
            continue
        text = open(os.path.join(SRC, name)).read()
        for m in re.finditer(r"\bv\.%s = ([^,;]*)" % column, text):
            for n in re.findall(r"\b(\d+)\b", m.group(1)):
                found.add(int(n))
    text = open(os.path.join(SRC, "typexref.cpp")).read()
    body = text[text.find("qfx_rows[]"):]
    body = body[:body.find("};")]
    idx = {"q": 0, "m": 1, "a": 4}.get(column)
    if idx is not None:
        for row in re.findall(r"\{(\d+), (\d+), (\d+), (\d+), (\d+)\}", body):
            found.add(int(row[idx]))
    if column == "q":
        # the default type of each element (src/model/elements.cpp), which
        # the typing keeps where no rule changes it (boron 26, aluminium 44)
        for e in P.program_elements().values():
            found.add(e["qfx"])
    found.discard(0)
    return found


class Filler:
    """Writes the estimated rows of one force field.

    fam: the Family that wrote the published rows (its `bonded` list);
    atnum, valence: per type; types: the types to cover; label: "generated"
    or "estimated"; analogues: type -> list of preferred analogue types;
    linear: types whose two bonds are collinear; pyramidal: three-bond
    types that are not planar; alias: type -> type the look-ups use in its
    place (QFX looks aromatic carbon 40 up as 2 in angles and torsions)."""

    def __init__(self, w, fam, atnum, valence, types, label, analogues=None, linear=(), pyramidal=(),
                 alias=None, skip_pair=None, ring3=(), ring4=(), mono_ends=(), delocalised=(), apart=(), stand_in=None):
        self.w, self.fam, self.atnum, self.valence = w, fam, atnum, valence
        # types kept out of every other type's estimate (no analogue of
        # another type, no row in the radii fit or the median constants): a
        # type given its published rows later changes no estimate made before
        self.apart = set(apart)
        # {type: other}: a bond of type that the published table lacks takes
        # the row this filler gives the same bond of other (a type split off
        # another keeps the other's rows where its own are not published)
        self.stand_in = dict(stand_in or {})
        self.types = sorted(types)
        self.label = label
        self.pref = analogues or {}
        self.linear, self.pyramidal = set(linear), set(pyramidal)
        self.alias = alias or {}
        self.skip_pair = skip_pair or (lambda a, b: False)
        self.mono_ends = set(mono_ends)
        self.delocalised = set(delocalised)
        self.ring = {"bond3": sorted(ring3), "bond4": sorted(ring4)}
        self.rows = {}
        for dst, key, vals in fam.bonded + fam.copied:
            self.rows.setdefault(dst, {}).setdefault(tuple(key), vals)
        self.pub = {t: dict(v) for t, v in self.rows.items()}
        self.count = {}
        self.nrows = {}
        for dst, tab in self.rows.items():
            for key in tab:
                for t in set(key):
                    self.nrows[t] = self.nrows.get(t, 0) + 1
        self.written = {t: 0 for t in CAPACITY}
        self.existing = {t: len(self.rows.get(t, {})) for t in CAPACITY}
        self._chains = {}
        self.elements = P.program_elements()
        self._fit_radii()

    # -- analogues -----------------------------------------------------------
    def chain(self, t):
        if t in self._chains:
            return self._chains[t]
        out = [t]
        for x in self.pref.get(t, []):
            if x not in out:
                out.append(x)
        z = self.atnum(t)
        others = [x for x in self.nrows if x not in out and self.atnum(x) == z and x < 300 and x not in self.apart]
        others.sort(key=lambda x: (x in self.delocalised, abs(self.valence(x) - self.valence(t)), -self.nrows[x], x))
        out += others
        self._chains[t] = out
        return out

    def analogue_pairs(self, a, b):
        ca, cb = self.chain(a)[:MAXPLACE + 1], self.chain(b)[:MAXPLACE + 1]
        cands = [(i + j, i, j, x, y) for i, x in enumerate(ca) for j, y in enumerate(cb)]
        cands.sort()
        for _, _, _, x, y in cands:
            yield x, y

    # -- the fitted fallback -------------------------------------------------
    def _fit_radii(self):
        import numpy as np
        rows = [(k, v) for k, v in self.rows.get("bond", {}).items() if not set(k) & self.apart]
        ts = sorted({t for k, _ in rows for t in k})
        ix = {t: i for i, t in enumerate(ts)}
        self.radius, self.logk = {}, {}
        if not rows:
            return
        A = np.zeros((len(rows), len(ts)))
        r = np.zeros(len(rows))
        lk = np.zeros(len(rows))
        for n, (k, v) in enumerate(rows):
            A[n, ix[k[0]]] += 1.0
            A[n, ix[k[1]]] += 1.0
            r[n] = float(v[1])
            lk[n] = np.log(max(float(v[0]), 0.1))
        # a small ridge towards 0.75 A and the median constant keeps types with one row defined
        lam = 1e-3
        M = A.T @ A + lam * np.eye(len(ts))
        rad = np.linalg.solve(M, A.T @ r + lam * 0.75)
        lkk = np.linalg.solve(M, A.T @ lk + lam * np.median(lk) / 2)
        for t in ts:
            self.radius[t] = float(rad[ix[t]])
            self.logk[t] = float(lkk[ix[t]])

    def fitted_bond(self, a, b):
        import math
        def get(tab, t):
            for x in self.chain(t):
                if x in tab:
                    return tab[x], x
            return None, None
        ra, xa = get(self.radius, a)
        rb, xb = get(self.radius, b)
        la, _ = get(self.logk, a)
        lb, _ = get(self.logk, b)
        # an element without any published bond: its covalent radius from the
        # program's element table and the median of the fitted logarithms
        med = sorted(self.logk.values())[len(self.logk) // 2] if self.logk else 0.0
        for side in (0, 1):
            t = (a, b)[side]
            if (ra, rb)[side] is None:
                r = float(self.elements[self.atnum(t)]["covalent"])
                if side == 0:
                    ra, xa, la = r, "covalent", med
                else:
                    rb, xb, lb = r, "covalent", med
        return ("%9.3f" % math.exp(la + lb), "%8.4f" % (ra + rb)), (xa, xb)

    # -- writing -------------------------------------------------------------
    def _row(self, table, key, vals, why):
        self.written[table] = self.written.get(table, 0) + 1
        # every optional field written (as the reader would read it: 0), so
        # that the note can stand on the row's own line
        vals = list(vals)
        if table.startswith("angle"):
            vals += ["     0.0"] * (4 - len(vals))
        elif table == "torsion":
            vals += ["   0.000", " 0"] * ((12 - len(vals)) // 2)
        self.w.row(table, *key, *vals, note="%s: %s" % (self.label, why), complete=True)
        self.rows.setdefault(table, {})[tuple(key)] = vals
        self.fam.seen.add((table,) + tuple(key))

    def bonds(self):
        self.w.section("bond: %s rows for the bonds of the typing's types that the published table lacks\n"
                       "# (estimate_rows.py: the row of the nearest analogue pair, else fitted radii)" % self.label)
        tab = self.rows.get("bond", {})
        pub = dict(tab)
        for i, a in enumerate(self.types):
            for b in self.types[i:]:
                if self.valence(a) < 1 or self.valence(b) < 1:
                    continue
                mono_a, mono_b = self.valence(a) == 1, self.valence(b) == 1
                if mono_a and mono_b:
                    # two one-bond types: hydrogen halides, dihalogens, and the
                    # ends that stand alone with one partner (mono_ends: N2, hydroxide, hypochlorite)
                    za, zb = sorted((self.atnum(a), self.atnum(b)))
                    hal = (9, 17, 35, 53)
                    if not ((za == 1 or za in hal) and zb in hal) and a not in self.mono_ends and b not in self.mono_ends:
                        continue
                if self.skip_pair(a, b) or (a, b) in tab or ("bond", a, b) in self.fam.seen:
                    continue
                got = None
                if a in self.stand_in or b in self.stand_in:
                    k = tuple(sorted((self.stand_in.get(a, a), self.stand_in.get(b, b))))
                    if k in tab:
                        got = (tab[k], "as %d-%d" % k)
                for x, y in self.analogue_pairs(a, b) if got is None else ():
                    k = tuple(sorted((x, y)))
                    if k in pub and (x, y) != (a, b):
                        got = (pub[k], "as %d-%d" % k)
                        break
                if got is None:
                    fb = self.fitted_bond(a, b)
                    if fb is None:
                        continue
                    vals, (xa, xb) = fb
                    got = (vals, "fitted radii of %s and %s" % (xa, xb))
                self._row("bond", (a, b), [v.rjust(9) if n == 0 else v.rjust(8) for n, v in enumerate(got[0])],
                          got[1])

    def ring_bonds(self):
        """The three- and four-ring bond tables: where the published table has
        rows, a bond in such a ring must find one, so every pair of the types
        that sit in these rings (ring3, ring4) gets the chain bond row of the
        pair (published or made above)."""
        for table in ("bond3", "bond4"):
            tab = self.pub.get(table, {})
            if not tab or not self.ring[table]:
                continue
            self.w.section("%s: %s rows for the ring bonds of the types found in these rings: the chain bond row\n"
                           "# of the pair (estimate_rows.py)" % (table, self.label))
            types = self.ring[table]
            bonds = self.rows.get("bond", {})
            for i, a in enumerate(types):
                for b in types[i:]:
                    if (a, b) in tab or (table, a, b) in self.fam.seen or (a, b) not in bonds:
                        continue
                    note = "the bond row of %d-%d" % (a, b)
                    self._row(table, (a, b), bonds[(a, b)], note)

    def _centres(self):
        out = []
        for c in self.types:
            c = self.alias.get(c, c)
            if self.valence(c) >= 2 and c not in out:
                out.append(c)
        return out

    def _centre_row(self, table, c):
        """Values for a centre row of c: from the first analogue centre that has rows."""
        tab = self.pub.get(table, {})
        for x in self.chain(c):
            keys = [k for k in tab if k[1] == x]
            if not keys:
                continue
            # the row whose ends are the commonest in this centre's rows; heavy ends first
            heavy = [k for k in keys if self.atnum(k[0]) > 1 and self.atnum(k[2]) > 1]
            pick = (heavy or keys)[0]
            return tab[pick], "as %d-%d-%d" % pick
        return None

    def angles(self):
        for table in ("angle", "angle3", "angle4"):
            tab = self.pub.get(table, {})
            if not tab:
                continue
            self.w.section("%s: %s centre rows (0, centre, 0) for centres the published table has no row for\n"
                           "# (estimate_rows.py)" % (table, self.label))
            konst = sorted(float(v[0]) for k, v in tab.items() if not set(k) & self.apart)
            kmed = konst[len(konst) // 2]
            for c in self._centres():
                if (0, c, 0) in tab or (table, 0, c, 0) in self.fam.seen:
                    continue
                if table != "angle" and (self.valence(c) < 2 or c in self.linear):
                    continue
                got = self._centre_row(table, c)
                if got is not None and table == "angle" and c in self.linear:
                    # a straight centre keeps the analogue's constant at 180 degrees
                    got = ([got[0][0], "%8.2f" % 180.0] + list(got[0][2:]), got[1] + ", straight")
                if got is None and table != "angle":
                    # any centre of the same element in the ring table, else its first row
                    same = [k for k in tab if self.atnum(k[1]) == self.atnum(c)]
                    pick = (same or list(tab))[0]
                    got = (tab[pick], "ring angle of %d-%d-%d" % pick)
                if got is None:
                    nb = self.valence(c)
                    if c in self.linear:
                        ang = 180.0
                    elif nb == 2:
                        ang = 120.0 if c not in self.pyramidal else 109.5
                    elif nb == 3:
                        ang = 107.0 if c in self.pyramidal else 120.0
                    else:
                        ang = 109.5
                    got = (["%8.3f" % kmed, "%8.2f" % ang], "by the centre's bonds, median constant")
                vals = [v.rjust(8) for v in got[0]]
                self._row(table, (0, c, 0), vals, got[1])

    def torsions(self):
        tab = self.pub.get("torsion", {})
        bonds = self.rows.get("bond", {})
        self.w.section("torsion: %s rows (0, b, c, 0) for central bonds no torsion row has (estimate_rows.py)"
                       % self.label)
        central = {}
        for k in tab:
            central.setdefault(tuple(sorted((k[1], k[2]))), []).append(k)
        centres = self._centres()
        cset = set(centres)
        # A bond whose row is published, between two types that published
        # torsion rows have as centres, gets a row (0, b, c, 0) of its own;
        # then every centre type gets one row (0, t, 0, 0), which the look-ups
        # find for any torsion about a bond to it that nothing before matches
        # (the pair rows come first, so they win over it).
        published = {x for k in tab for x in (k[1], k[2])}
        pubbonds = self.pub.get("bond", {})
        pairs = []
        for k in bonds:
            a, b = (self.alias.get(k[0], k[0]), self.alias.get(k[1], k[1]))
            if a in cset and b in cset and a in published and b in published and \
                    (k in pubbonds or tuple(sorted((a, b))) in central):
                pairs.append(tuple(sorted((a, b))))
        for b, c in sorted(set(pairs)):
            if (b, c) in central:
                # the pair has rows; a wildcard one covers its other ends
                if any(k[0] == 0 and k[3] == 0 for k in central[(b, c)]):
                    continue
            got = None
            for x, y in self.analogue_pairs(b, c):
                ks = central.get(tuple(sorted((x, y))))
                if not ks:
                    continue
                wild = [k for k in ks if k[0] == 0 and k[3] == 0]
                hyd = [k for k in ks if self.atnum(k[0]) == 1 and self.atnum(k[3]) == 1]
                pick = (wild or hyd or ks)[0]
                got = (tab[pick], "as %s" % "-".join(str(v) for v in pick))
                break
            if got is None:
                tet = self.valence(b) >= 4 and self.valence(c) >= 4
                v3 = "0.200" if tet else "0.000"
                got = (["   0.000", " 1", "   0.000", "-2", v3.rjust(8), " 3"], "no analogue: by the centres' bonds")
            key = list(P.torsion_order((0, b, c, 0)))
            self._row("torsion", key, got[0], got[1])
        for t in centres:
            key = list(P.torsion_order((0, t, 0, 0)))
            if tuple(key) in tab:
                continue
            v3 = "0.200" if self.valence(t) >= 4 else "0.000"
            self._row("torsion", key, ["   0.000", " 1", "   0.000", "-2", v3.rjust(8), " 3"],
                      "any torsion about a bond to this centre that no row above matches: by its bonds")

    def all(self):
        self.bonds()
        self.ring_bonds()
        self.angles()
        self.torsions()
        self.check_capacity()

    def hypervalent_centre(self, c, angle, why):
        """A centre row (0, c, 0) for a one-bond type that a hypervalent
        atom (the chlorine of perchlorate) makes a centre: the given angle
        with the median published constant."""
        tab = self.pub.get("angle", {})
        if (0, c, 0) in tab or ("angle", 0, c, 0) in self.fam.seen or not tab:
            return
        konst = sorted(float(v[0]) for v in tab.values())
        self._row("angle", (0, c, 0), ["%8.3f" % konst[len(konst) // 2], "%8.2f" % angle], why)

    def hypervalent_bond(self, a, b, like, why):
        """A bond row a-b between two one-bond types that a hypervalent atom
        joins (Cl=O of a perchlorate drawn with double bonds): the row of the
        pair like (published or made before this call)."""
        tab = self.rows.get("bond", {})
        key = tuple(sorted((a, b)))
        if key in tab or ("bond",) + key in self.fam.seen or tuple(sorted(like)) not in tab:
            return
        self._row("bond", key, tab[tuple(sorted(like))], why)

    def check_capacity(self):
        for t, cap in CAPACITY.items():
            n = self.existing.get(t, 0) + self.written.get(t, 0)
            if n > cap:
                sys.exit("%s: %d rows exceed the program's table of %d" % (t, n, cap))

    def report(self):
        return ["%s rows (estimate_rows.py): %s" % (self.label, ", ".join(
            "%s %d" % (t, self.written[t]) for t in CAPACITY if self.written.get(t)))]
