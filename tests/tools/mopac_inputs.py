#!/usr/bin/python3
"""Runs MOPAC on every MOPAC input the program writes for 20 molecules: each
Hamiltonian of the set-up dialog and each common keyword on its own, in
Cartesian and in Z-matrix form. A run passes when MOPAC reports a heat of
formation and no error (MOPAC says "JOB ENDED NORMALLY" even after an input
error, so its message box and error lines are read instead).

Usage: mopac_inputs.py BUILD_DIR [WORK_DIR] [--reuse]
  BUILD_DIR holds bench/vx_qm_input_tool (the native build).
Needs: python3-rdkit, obabel (Debian openbabel) and mopac (Debian mopac).
Prints one line per failing run and "N passed, M failed".
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qm_molecules import SMILES, make_sdf  # noqa: E402


# (name, settings) of the dialog's keyword sets.
HAMILTONIANS = ["MNDO", "AM1", "PM3", "RM1", "MNDOD", "PM6", "Setup"]
SETS = [(h, [f"mop.hamiltonian={i}"]) for i, h in enumerate(HAMILTONIANS)]
SETS += [(flag.upper(), ["mop.hamiltonian=1", "mop.vectors=0", f"mop.{flag}=1"])
         for flag in ("aux", "ef", "force", "precise", "mozyme")]


REUSE = "--reuse" in sys.argv   # read the .out files a previous run left


def passed(out_path):
    try:
        text = open(out_path, errors="replace").read()
    except OSError:
        return False, "no output"
    # MOPAC lists its errors and warnings in one box; FORCE on a geometry
    # that is not a stationary point is refused there after the input was
    # read and the energy computed: a finding about the geometry, counted
    # apart, not an input error.
    box = []
    if "Error and normal termination messages" in text:
        box = text.split("Error and normal termination messages", 1)[1].split("JOB ENDED NORMALLY", 1)[0]
        box = [l.strip(" *") for l in box.splitlines()[1:] if l.strip(" *")]
    if any("Gradient in FORCE is too large" not in l for l in box):
        return False, "MOPAC error box: " + " / ".join(box)
    for line in text.splitlines():
        if "ERROR" in line.upper() and "ERROR FUNCTION" not in line.upper() and "Error and normal" not in line:
            return False, line.strip()
    if "HEAT OF FORMATION" not in text:
        return False, "no heat of formation"
    return True, "FORCE gradient warning" if box else ""


def run_one(tool, sdf, n, cart, name, settings, work):
    stem = os.path.join(work, f"m{n:02d}_{'c' if cart else 'z'}_{name}")
    inp = stem + ".mop"
    args = [tool, sdf, str(n), "mopac", inp, f"mop.cartesian={cart}"] + settings
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0 or r.stderr.strip():
        return False, f"writer: {r.stderr.strip()}"
    if not (REUSE and os.path.exists(stem + ".out")):
        subprocess.run(["mopac", inp], capture_output=True, cwd=work, timeout=600)
    return passed(stem + ".out")


def main():
    args = [a for a in sys.argv[1:] if a != "--reuse"]
    build = args[0] if args else "build/native"
    tool = os.path.abspath(os.path.join(build, "bench", "vx_qm_input_tool"))
    work = args[1] if len(args) > 1 else tempfile.mkdtemp(prefix="vx_mopac_")
    os.makedirs(work, exist_ok=True)
    sdf = os.path.join(work, "molecules.sdf")
    make_sdf(sdf)
    jobs = [(n, cart, name, settings) for n in range(1, len(SMILES) + 1) for cart in (1, 0)
            for name, settings in SETS]
    good = bad = warned = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        futures = {pool.submit(run_one, tool, sdf, *job, work): job for job in jobs}
        for fut in concurrent.futures.as_completed(futures):
            ok, why = fut.result()
            n, cart, name, _ = futures[fut]
            if ok:
                good += 1
                warned += 1 if why else 0
            else:
                bad += 1
                print(f"FAIL {SMILES[n - 1]} {'Cartesian' if cart else 'Z-matrix'} {name}: {why}")
    print(f"(of the passed runs, {warned} FORCE jobs ended with MOPAC's gradient warning)")
    print(f"{good} passed, {bad} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
