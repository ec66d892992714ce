#!/usr/bin/python3
"""Speed-up of the pair threads: the same work on 1, 2 and 4 threads (or the
counts given), interleaved round by round, every run pinned to the same cores.

usage: /usr/bin/python3 bench/thread_scaling.py BUILD WORK [WORK ...]
           [--threads 1,2,4] [--rounds R] [--cores 2-5] [--pdb GLOBULE.pdb] [--md-steps S]
   BUILD: the release build folder (holding bench/vxcalc and bench/vx_benchmarks)
   WORK:  md    AMBER dynamics of the 5,184-atom TIP3P box, S steps (default 50):
                VX_THREADS=t VX_MD_STEPS=S vx_benchmarks --benchmark_filter=AmberWaterMd/
                (the benchmark's own wall and process-processor times per step, set-up left out)
          grad  one AMBER energy + gradient of --pdb (the work of one minimizer step):
                VX_THREADS=t VX_HESS_PDB=PDB vx_benchmarks --benchmark_filter=StructureGradient/6
                --benchmark_min_time=3 (wall ms per evaluation; calling thread's processor ms)
          min   the whole minimization: vxcalc --ff amber --minimize --method 1 --json --threads t PDB
                (wall, user + system s of the process, peak RSS; the output compared across thread counts)

Each line: work, round, threads, wall, processor (md and grad: the calling thread's, which takes its share of
the parts and everything that stays on one thread; min: the whole process), the load average (1 minute) before
the run; at the end the median per thread count and its ratio to one thread (median of the rounds). On a
machine whose cores are taken by other work the wall times are the scheduler's share: the calling thread's
processor time is then the part of a step that threads shorten, waits for late workers left out."""
import argparse
import json
import os
import re
import resource
import statistics
import subprocess
import time


def run(cmd, env=None):
    t0 = time.time()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    p = subprocess.run(cmd, capture_output=True, text=True, env=env)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    wall = time.time() - t0
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return p, wall, cpu, after.ru_maxrss / 1024.0


def counter(text, name):
    m = re.search(name + r"=([0-9.eE+-]+)(k?)", text)
    if not m:
        return float("nan")
    return float(m.group(1)) * (1000.0 if m.group(2) == "k" else 1.0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("work", nargs="+", choices=["md", "grad", "min"])
    ap.add_argument("--threads", default="1,2,4")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--cores", default="2-5")
    ap.add_argument("--pdb")
    ap.add_argument("--md-steps", type=int, default=50)
    a = ap.parse_args()
    counts = [int(t) for t in a.threads.split(",")]
    bench = os.path.join(a.build, "bench", "vx_benchmarks")
    vxcalc = os.path.join(a.build, "bench", "vxcalc")
    pin = ["taskset", "-c", a.cores]
    walls = {}
    cpus = {}
    outputs = {}
    for r in range(a.rounds):
        for work in a.work:
            for t in counts:
                load = os.getloadavg()[0]
                env = dict(os.environ, VX_THREADS=str(t))
                if work == "md":
                    env["VX_MD_STEPS"] = str(a.md_steps)
                    p, _, _, rss = run(pin + [bench, "--benchmark_filter=AmberWaterMd/"], env)
                    wall = counter(p.stdout, "wall_ms_per_step")
                    m = re.search(r"BM_AmberWaterMd/\d+/iterations:1\s+([0-9.]+) s\s+([0-9.]+) s", p.stdout)
                    cpu = 1000.0 * float(m.group(2)) / a.md_steps if m else float("nan")
                    unit = "ms/step (calling thread's processor ms/step; process processor ms/step %.2f)" % \
                        counter(p.stdout, "process_cpu_ms_per_step")
                elif work == "grad":
                    env["VX_HESS_PDB"] = a.pdb
                    p, _, _, rss = run(pin + [bench, "--benchmark_filter=StructureGradient/6",
                                              "--benchmark_min_time=3"], env)
                    m = re.search(r"BM_StructureGradient/6\s+([0-9.]+) ms\s+([0-9.]+) ms", p.stdout)
                    wall, cpu = (float(m.group(1)), float(m.group(2))) if m else (float("nan"), float("nan"))
                    unit = "ms/evaluation (calling thread's processor ms)"
                else:
                    p, wall, cpu, rss = run(pin + [vxcalc, "--ff", "amber", "--minimize", "--method", "1", "--json",
                                                   "--threads", str(t), a.pdb])
                    j = json.loads(p.stdout)
                    m = (j[0] if isinstance(j, list) else j)["minimize"]
                    outputs.setdefault(t, p.stdout)
                    same = outputs[t] == outputs[counts[0]] if counts[0] in outputs else None
                    unit = "s (process user+sys s), peak RSS %.1f MB, E %.5f grms %.4f it %d, output same as %d " \
                           "thread(s): %s" % (rss, m["energy"], m["grms"], m["iterations"], counts[0], same)
                walls.setdefault((work, t), []).append(wall)
                cpus.setdefault((work, t), []).append(cpu)
                print("%s round %d threads %d: wall %.2f, processor %.2f, load %.1f; %s" % (work, r, t, wall, cpu, load,
                                                                                         unit), flush=True)
    for work in a.work:
        one = statistics.median(walls[(work, counts[0])])
        one_cpu = statistics.median(cpus[(work, counts[0])])
        for t in counts:
            w = walls[(work, t)]
            c = cpus[(work, t)]
            print("%s threads %d: median wall %.2f (min %.2f, max %.2f), speed-up %.2fx; median processor %.2f, "
                  "ratio %.2fx against %d thread(s)" % (work, t, statistics.median(w), min(w), max(w),
                                                        one / statistics.median(w), statistics.median(c),
                                                        one_cpu / statistics.median(c), counts[0]))


if __name__ == "__main__":
    main()
