#!/usr/bin/env python3
"""The screen path, side by side: two shell commands drawn in turn into the same tmux pane (a private
server, 80 columns by 25 lines), each timed from its start to its exit by a runner inside the pane.

Usage: screen.py RUNS OUTDIR NAME1 COMMAND1 NAME2 COMMAND2

Each command runs once unmeasured first, then RUNS times, the two alternating; the pane is cleared
before each run. Prints the median wall time of each (start to exit, which includes waiting for the
terminal) and its median CPU time (user and system, less disturbed by a busy machine), the median
of the ratios run by run (the first over the second, each pair measured back to back), and writes the pane's cells after each
command's last run (tmux capture-pane -e: characters and their attributes) to OUTDIR/NAME.cells."""
import os
import shlex
import statistics
import subprocess
import sys
import time

RUNNER = r'''
import os, resource, subprocess, sys, time
runs, outdir, socket = int(sys.argv[1]), sys.argv[2], sys.argv[3]
commands = list(zip(sys.argv[4::2], sys.argv[5::2]))
times = {name: [] for name, _ in commands}
cpu = {name: [] for name, _ in commands}
def children():
    u = resource.getrusage(resource.RUSAGE_CHILDREN)
    return u.ru_utime + u.ru_stime
def run(name, command, counted):
    subprocess.run(["tmux", "-L", socket, "clear-history"])
    sys.stdout.write("\033[H\033[2J")
    sys.stdout.flush()
    used = children()
    start = time.perf_counter()
    subprocess.run(command, shell=True)
    elapsed = time.perf_counter() - start
    if counted:
        times[name].append(elapsed)
        cpu[name].append(children() - used)
    cells = subprocess.run(["tmux", "-L", socket, "capture-pane", "-e", "-p"],
                           capture_output=True).stdout
    with open(os.path.join(outdir, name + ".cells"), "wb") as f:
        f.write(cells)
for i in range(runs + 1):
    for name, command in commands:
        run(name, command, i > 0)
with open(os.path.join(outdir, "times"), "w") as f:
    for name, _ in commands:
        f.write(name + " " + " ".join("%.6f" % t for t in times[name]) + "\n")
        f.write(name + " " + " ".join("%.6f" % t for t in cpu[name]) + "\n")
'''


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    runs, outdir = int(sys.argv[1]), os.path.abspath(sys.argv[2])
    names, commands = sys.argv[3::2], sys.argv[4::2]
    socket = "velmoras-bench-%d" % os.getpid()
    runner = os.path.join(outdir, "runner.py")
    with open(runner, "w") as f:
        f.write(RUNNER)
    argv = ["python3", runner, str(runs), outdir, socket]
    for name, command in zip(names, commands):
        argv += [name, command]
    inner = " ".join(shlex.quote(a) for a in argv) + "; tmux -L %s wait-for -S done" % socket
    tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
    subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25", "env TERM=screen sh -c " +
                           shlex.quote(inner)], check=True)
    subprocess.run(tmux + ["wait-for", "done"], check=True)
    subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)
    times, cpu = {}, {}
    with open(os.path.join(outdir, "times")) as f:
        lines = f.read().split("\n")
    for wall_line, cpu_line in zip(lines[0::2], lines[1::2]):
        name, *values = wall_line.split()
        times[name] = [float(v) for v in values]
        cpu[name] = [float(v) for v in cpu_line.split()[1:]]
    for name in names:
        print("%-12s wall median %8.1f ms  (min %.1f, max %.1f, %d runs), cpu median %.1f ms" % (
            name, 1000 * statistics.median(times[name]), 1000 * min(times[name]),
            1000 * max(times[name]), len(times[name]), 1000 * statistics.median(cpu[name])))
    for label, series in (("wall", times), ("cpu", cpu)):
        a, b = series[names[0]], series[names[1]]
        print("ratio %s/%s, %s time: median %.3f (run by run)" % (
            names[0], names[1], label, statistics.median(x / y for x, y in zip(a, b) if y > 0)))


if __name__ == "__main__":
    main()
