"""Shared pieces of the parameter-file generators in data/tools.

Installs the Debian packages a generator reads, and writes a parameter file
in the program's keyword layout with a header naming its sources and the
number of rows of every keyword it holds (the reader's tests compare them).
"""

import os
import subprocess
import sys

DATA_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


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
