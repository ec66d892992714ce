#!/usr/bin/python3
"""Times the MMFF94 set-up, energy and gradient over the molecules of an SD
file, RDKit against vxcalc, for the side-by-side figures (run on one core):

  taskset -c 0 /usr/bin/python3 tests/tools/mmff94_speed.py SDF VXCALC [RUNS] [--instructions] [--record FILE]
        [--before VXCALC2]

RDKit: per molecule MMFFGetMoleculeProperties + MMFFGetMoleculeForceField,
then CalcEnergy and CalcGrad (the molecules are parsed before the clock
starts: the "same work" figure); and a second RDKit figure that also reads
the SD file inside the timed region (Chem.SDMolSupplier(..., removeHs=False)
and sanitising, as vxcalc reads and types it), since vxcalc's time is its
whole process. Both ratios are printed. vxcalc: the whole run `vxcalc --ff mmff94 --all --energy
--gradient --json SDF` (reading, typing, set-up, energy, gradient and the
JSON output), wall time. The machine is shared: the two sides run
interleaved, RUNS times each (default 5), and the best time of each is
printed, with the median beside it; also the best processor time (user +
system) of each, which other jobs on the machine disturb less.

--before VXCALC2 times a second vxcalc (an earlier build) in the same
interleaved runs, for a before-and-after figure under the same load.

--instructions also counts instructions with valgrind's callgrind, which
load does not disturb: vxcalc's whole run (start-up included), and RDKit's
work as the count of a run that parses and does the work less the count of
a run that only parses (the interpreter, the import and the parsing drop
out). --record FILE writes the figures, the command and the date to FILE
(tests/data/calc/mmff94_speed.txt keeps them).

  /usr/bin/python3 tests/tools/mmff94_speed.py --rdkit-part parse|work SDF
runs one RDKit pass (the runs callgrind counts)."""
import datetime
import os
import re
import resource
import statistics
import subprocess
import sys
import time

from rdkit import Chem
from rdkit.Chem import AllChem


def read_mols(sdf):
    return [m for m in Chem.SDMolSupplier(sdf, removeHs=False, sanitize=True) if m is not None]


def rdkit_work(mols):
    for m in mols:
        props = AllChem.MMFFGetMoleculeProperties(m)
        if props is None:
            continue
        ff = AllChem.MMFFGetMoleculeForceField(m, props)
        ff.CalcEnergy()
        ff.CalcGrad()


def rdkit_once(mols):
    """(wall, processor) seconds."""
    t = time.perf_counter()
    c = time.process_time()
    rdkit_work(mols)
    return time.perf_counter() - t, time.process_time() - c


def rdkit_read_once(sdf):
    """(wall, processor) seconds of reading the SD file and the same work."""
    t = time.perf_counter()
    c = time.process_time()
    rdkit_work(read_mols(sdf))
    return time.perf_counter() - t, time.process_time() - c


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def vx_env(tag="vxcalc"):
    """The environment of a vxcalc run. With VORANEX_PARAM_IMAGES set, each
    build timed keeps its parameter images in a folder of its own under it
    (tag): two builds whose image formats differ would otherwise replace
    each other's images at every run."""
    env = dict(os.environ)
    env.setdefault("VORANEX_DATA", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data"))
    if env.get("VORANEX_PARAM_IMAGES"):
        env["VORANEX_PARAM_IMAGES"] = os.path.join(env["VORANEX_PARAM_IMAGES"], tag)
        os.makedirs(env["VORANEX_PARAM_IMAGES"], exist_ok=True)
    return env


def vx_args(vxcalc, sdf):
    return [vxcalc, "--ff", "mmff94", "--all", "--energy", "--gradient", "--json", sdf]


def vxcalc_once(vxcalc, sdf, tag="vxcalc"):
    env = vx_env(tag)
    t = time.perf_counter()
    c = child_cpu()
    subprocess.run(vx_args(vxcalc, sdf), stdout=subprocess.DEVNULL, env=env, check=False)
    return time.perf_counter() - t, child_cpu() - c


def callgrind_count(args, env=None):
    """Instructions of one run under callgrind (its 'refs' line)."""
    out = os.devnull
    r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + args,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env, check=False)
    m = re.search(r"refs:\s+([\d,]+)", r.stderr)
    if m is None:
        sys.exit("no instruction count in callgrind's output:\n" + r.stderr[-2000:])
    return int(m.group(1).replace(",", ""))


def main():
    argv = sys.argv[1:]
    if argv and argv[0] == "--rdkit-part":
        mols = read_mols(argv[2])
        if argv[1] == "work":
            rdkit_work(mols)
        return
    count = "--instructions" in argv
    record = None
    if "--record" in argv:
        k = argv.index("--record")
        record = argv[k + 1]
        del argv[k:k + 2]
    before = None
    if "--before" in argv:
        k = argv.index("--before")
        before = argv[k + 1]
        del argv[k:k + 2]
    argv = [a for a in argv if a != "--instructions"]
    sdf = argv[0]
    vxcalc = argv[1] if len(argv) > 1 else None
    runs = int(argv[2]) if len(argv) > 2 else 5
    mols = read_mols(sdf)
    rt, rrt, vt, bt = [], [], [], []
    for _ in range(runs):
        rt.append(rdkit_once(mols))
        rrt.append(rdkit_read_once(sdf))
        if vxcalc:
            vt.append(vxcalc_once(vxcalc, sdf))
        if before:
            bt.append(vxcalc_once(before, sdf, "before"))
    r, rc = min(w for w, _ in rt), min(c for _, c in rt)
    rr, rrc = min(w for w, _ in rrt), min(c for _, c in rrt)
    lines = [f"rdkit: {len(mols)} molecules, best {r:.3f} s (median {statistics.median(w for w, _ in rt):.3f} s), "
             f"processor {rc:.3f} s",
             f"rdkit reading the SD file too: best {rr:.3f} s (median {statistics.median(w for w, _ in rrt):.3f} s), "
             f"processor {rrc:.3f} s"]

    def ratios(label, times):
        v, vc = min(w for w, _ in times), min(c for _, c in times)
        return (f"{label}: best {v:.3f} s (median {statistics.median(w for w, _ in times):.3f} s), "
                f"processor {vc:.3f} s; same work: {v / r:.2f} of RDKit's wall time, {vc / rc:.2f} of its processor "
                f"time; with reading: {v / rr:.2f} of RDKit's wall time, {vc / rrc:.2f} of its processor time")
    if vxcalc:
        lines.append(ratios("vxcalc", vt))
    if before:
        lines.append(ratios(f"before ({before})", bt))
    if count:
        me = [sys.executable, os.path.abspath(__file__), "--rdkit-part"]
        work = callgrind_count(me + ["work", sdf])
        parse = callgrind_count(me + ["parse", sdf])
        lines.append(f"rdkit instructions: work {work - parse:,} (parse and work {work:,}, parse only {parse:,})")
        if vxcalc:
            ours = callgrind_count(vx_args(vxcalc, sdf), vx_env())
            lines.append(f"vxcalc instructions: {ours:,} (whole run); {ours / (work - parse):.2f} of RDKit's work")
    for s in lines:
        print(s)
    if record:
        load = os.getloadavg()[0]
        with open(record, "w") as f:
            f.write(f"# /usr/bin/python3 tests/tools/mmff94_speed.py {' '.join(sys.argv[1:])}\n")
            f.write(f"# (taskset -c one core; release preset; RDKit {Chem.rdBase.rdkitVersion}; "
                    f"load average {load:.1f} at the end; {datetime.date.today().isoformat()})\n")
            for s in lines:
                f.write(s + "\n")


if __name__ == "__main__":
    main()
