"""Shared pieces of the parameter-file generators in data/tools.

Installs the Debian packages a generator reads, and writes a parameter file
in the program's keyword layout with a header naming its sources and the
number of rows of every keyword it holds (the reader's tests compare them).
"""

import os
import subprocess
import sys

DATA_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

KCAL = 4.184   # kJ per kcal


def package_version(pkg):
    """Installed version of a Debian package, or None."""
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Status}\t${Version}", pkg],
                             capture_output=True, text=True, check=False)
    except FileNotFoundError:
        return None
    if out.returncode != 0:
        return None
    status, _, version = out.stdout.partition("\t")
    return version if status.endswith("install ok installed") else None


def ensure_packages(pkgs):
    """Installs the packages that are missing (apt-get); returns {pkg: version}."""
    missing = [p for p in pkgs if package_version(p) is None]
    if missing:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        prefix = [] if os.geteuid() == 0 else ["sudo"]
        cmd = prefix + ["apt-get", "install", "-y", "--no-install-recommends"] + missing
        if subprocess.run(cmd, env=env, check=False).returncode != 0:
            subprocess.run(prefix + ["apt-get", "update"], env=env, check=True)
            subprocess.run(cmd, env=env, check=True)
    versions = {}
    for p in pkgs:
        v = package_version(p)
        if v is None:
            sys.exit("package %s could not be installed" % p)
        versions[p] = v
    return versions


def tfield(t):
    """A type number as a right-justified field."""
    return "%4d" % t


def num(x, fmt="%.4f"):
    """A number as a parameter-file real: source tokens pass unchanged."""
    if isinstance(x, str):
        return x
    s = fmt % x
    if s.startswith("-") and float(s) == 0.0:
        s = s[1:]
    return s


def itp_blocks(path):
    """[(section, [token lists])] of a GROMACS .itp file, one entry per section
    header in file order (a name may come twice), comments removed."""
    blocks = []
    with open(path) as f:
        for line in f:
            s = line.split(";")[0].strip()
            if not s or s.startswith("#"):
                continue
            if s.startswith("["):
                blocks.append((s.strip("[] "), []))
                continue
            if not blocks:
                blocks.append((None, []))
            blocks[-1][1].append(s.split())
    return blocks


def mmff_bond_rows():
    """{(type, type): (kb md/A, r0 A)} of the MMFF94 bond type 0 rows of Open
    Babel's mmffbond.par (package libopenbabel7)."""
    import glob
    par = sorted(glob.glob("/usr/share/openbabel/*/mmffbond.par"))
    if not par:
        sys.exit("mmffbond.par not found (apt-get install libopenbabel7)")
    rows = {}
    with open(par[-1]) as f:
        for line in f:
            w = line.split()
            if len(w) >= 5 and w[0] == "0" and w[1].isdigit() and w[2].isdigit():
                rows[(int(w[1]), int(w[2]))] = (float(w[3]), float(w[4]))
    return rows


# MMFF94's stretch energy is MDYNE/2 kb (r - r0)^2 (kcal/mol, kb in md/A).
MDYNE = 143.9325


def gromacs_bond_fields(b0, kb):
    """K (kcal/mol/A^2) and r0 (A) fields of a GROMACS 1/2 kb (r - b0)^2 bond."""
    return [num(float(kb) / 2 / KCAL / 100, "%.2f"), num(float(b0) * 10, "%.4f")]


def gromacs_angle_fields(th0, cth):
    """K (kcal/mol/rad^2) and theta0 (deg) fields of a GROMACS 1/2 cth angle."""
    return [num(float(cth) / 2 / KCAL, "%.3f"), num(float(th0), "%.2f")]


def bond_partners(bonds):
    """{type: set of types it has a bond row with} of an iterable of type pairs."""
    partners = {}
    for a, b in bonds:
        partners.setdefault(a, set()).add(b)
        partners.setdefault(b, set()).add(a)
    return partners


def atom_keyword(w, t, sym, text, atnum, mass, bonds, cls):
    """One atom row: the description cut or padded to its 22-column field."""
    w.keyword("atom", tfield(t), "%-3s" % sym, text[:22].ljust(22), "%3d" % atnum,
              "%8.3f" % mass, "%2d" % bonds, "0", "%3d" % cls, "0", "0")


def loss_summary(losses):
    """{what: count} of a generator's losses; an int item is a count of rows."""
    summary = {}
    for what, item in losses:
        summary.setdefault(what, 0)
        summary[what] += item if isinstance(item, int) and not isinstance(item, bool) else 1
    return summary


class PrmWriter:
    """Collects the lines of a parameter file, keyword by keyword."""

    def __init__(self):
        self.lines = []
        self.counts = {}

    def comment(self, text=""):
        self.lines.append(("# " + text).rstrip())

    def blank(self):
        self.lines.append("")

    def keyword(self, word, *fields):
        self.lines.append(("%-11s" % word + " " + " ".join(fields)).rstrip())
        self.counts[word] = self.counts.get(word, 0) + 1

    def write(self, path, header):
        """Header comment lines, the counts line, then the collected lines."""
        out = ["# " + h if h else "#" for h in header]
        order = sorted(self.counts)
        out.append("#")
        out.append("#   rows: " + " ".join("%s=%d" % (k, self.counts[k]) for k in order))
        out.append("")
        out.extend(self.lines)
        text = "\n".join(out) + "\n"
        with open(path, "w", encoding="ascii", newline="\n") as f:
            f.write(text)


def report(title, items):
    """Prints the conversion report (losses and adaptations) of a generator."""
    print(title)
    for k, v in items:
        print("  %-60s %s" % (k, v))
