#!/usr/bin/python3
"""Two vxcalc runs started at once in one folder, on different structures,
each with a search and a torsion scan whose files go to the same --outdir
(the folder they run in): each run reports what it reports when it runs
alone, and the job files kept there are one run's set. No run
leaves a work folder behind, with --outdir or without, nor when it stops
at an error.

  python3 tests/tools/vxcalc_two_runs.py VXCALC FIRST.sdf SECOND.sdf
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROUNDS = 2
JOBS = (["--search", "--search-max", "8"], ["--search", "--search-kind", "dg", "--search-max", "4"],
        ["--scan", "1,2,3,4,0,180,60"])


def result(stdout):
    """The records without their times."""
    out = []
    for line in stdout.splitlines():
        rec = json.loads(line)
        for key in ("search", "scan"):
            for t in ("seconds", "cpu_seconds"):
                rec.get(key, {}).pop(t, None)
        out.append(rec)
    return out


def start(vxcalc, job, structure, folder, env):
    return subprocess.Popen([vxcalc, "--ff", "mmff94", "--json", "--outdir", "."] + job + [structure], cwd=folder,
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def main():
    vxcalc, first, second = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    failures = []
    with tempfile.TemporaryDirectory() as top:
        tmp = os.path.join(top, "tmp")   # the runs' TMPDIR: their work folders go there
        os.mkdir(tmp)
        env = dict(os.environ, TMPDIR=tmp)
        for job in JOBS:
            name = " ".join(job)
            alone = {}
            for s in (first, second):
                d = tempfile.mkdtemp(dir=top)
                p = start(vxcalc, job, s, d, env)
                out, err = p.communicate()
                if p.returncode != 0:
                    failures.append(f"{name} {os.path.basename(s)} alone: exit {p.returncode} {err.strip()}")
                alone[s] = (result(out), sorted(os.listdir(d)))
                shutil.rmtree(d)
            for r in range(ROUNDS):
                d = tempfile.mkdtemp(dir=top)
                runs = {s: start(vxcalc, job, s, d, env) for s in (first, second)}
                kept = {s: p.communicate()[0] for s, p in runs.items()}
                for s, p in runs.items():
                    if p.returncode != 0 or result(kept[s]) != alone[s][0]:
                        failures.append(f"{name} round {r + 1}: {os.path.basename(s)} reported other results "
                                        f"beside the other run (exit {p.returncode})")
                # The files kept: the set of one run, and no name a run
                # alone does not keep (a file one run makes and the other
                # does not stays beside the other's).
                files = set(os.listdir(d))
                sets = [set(alone[first][1]), set(alone[second][1])]
                if not (sets[0] <= files or sets[1] <= files) or not files <= sets[0] | sets[1]:
                    failures.append(f"{name} round {r + 1}: kept {sorted(files)}")
                shutil.rmtree(d)
        # A run refused after the work folder was made leaves none either.
        p = subprocess.run([vxcalc, "--ff", "mmff94", "--energy", os.path.join(top, "none.xyz1")], env=env,
                           capture_output=True, text=True)
        if p.returncode != 2:
            failures.append(f"unreadable file: exit {p.returncode}")
        p = subprocess.run([vxcalc, "--ff", "mmff94", "--search", "--outdir", os.path.join(top, "missing"), first],
                           env=env, capture_output=True, text=True)
        if p.returncode != 2 or "not a folder" not in p.stderr:
            failures.append(f"--outdir to no folder: exit {p.returncode} {p.stderr.strip()}")
        left = os.listdir(tmp)
        if left:
            failures.append(f"work folders left behind: {left} " +
                            " ".join(str(os.listdir(os.path.join(tmp, f))) for f in left))
    for f in failures:
        print("FAIL", f)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
