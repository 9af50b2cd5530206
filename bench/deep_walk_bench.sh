#!/bin/bash
# The audit's walk of one deep chain of folders: for each depth the peak
# memory (maximum resident set) and the wall time of
# `quorvanta-cli audit --detail --root CHAIN`, with a program file at the
# bottom, and the ratio of memory to that of the shallowest chain. A walk
# whose memory grows with the square of the depth (every level holding its
# own copy of the path, or a directory buffer) shows here.
#
#   bench/deep_walk_bench.sh [BUILD_DIR] [WORK_DIR]
#
# DEPTHS (default "1000 5000 20000") are the chain lengths; folder names are
# one letter, so 20,000 levels make a path of 40,000 bytes.
set -euo pipefail

BUILD=${1:-build}
WORK=${2:-${TMPDIR:-/tmp}/quorvanta-deep-walk-bench}
DEPTHS=${DEPTHS:-"1000 5000 20000"}
CLI=$BUILD/bin/quorvanta-cli
[ -x "$CLI" ] || { echo "deep_walk_bench: $CLI missing; build first" >&2; exit 2; }

python3 - "$CLI" "$BUILD/bin" "$WORK" $DEPTHS <<'PY'
import os, resource, shutil, subprocess, sys, time

cli, bindir, work, depths = sys.argv[1], sys.argv[2], sys.argv[3], [int(d) for d in sys.argv[4:]]

def chain(top, depth, make):
    """Makes (or removes) top/d/d/.../d with x.exe at the bottom, through handles."""
    fds = [os.open(top, os.O_RDONLY | os.O_DIRECTORY)]
    for _ in range(depth):
        if make:
            try:
                os.mkdir("d", dir_fd=fds[-1])
            except FileExistsError:
                pass
        fds.append(os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fds[-1]))
        if len(fds) > 2:
            os.close(fds[-2]); fds[-2] = -1
    if make:
        fd = os.open("x.exe", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644, dir_fd=fds[-1])
        os.write(fd, b"MZ not a program"); os.close(fd)
    for fd in fds:
        if fd >= 0: os.close(fd)

def remove(top, depth):
    # From the top down: the grandchild takes the child's place, one level
    # at a time, with one handle.
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(depth - 1):
        os.rename("d/d", "up", src_dir_fd=fd, dst_dir_fd=fd)
        os.rmdir("d", dir_fd=fd)
        os.rename("up", "d", src_dir_fd=fd, dst_dir_fd=fd)
    os.unlink("d/x.exe", dir_fd=fd)
    os.rmdir("d", dir_fd=fd)
    os.close(fd)
    os.rmdir(top)

shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
home = os.path.join(work, "home")
os.makedirs(home)
for name in ("checklist.dat", "filter.dat", "package.dat"):
    shutil.copy(os.path.join(bindir, name), home)

print("%8s %12s %9s %10s %6s %s" % ("depth", "max RSS KiB", "seconds", "RSS ratio", "exit", "log lines"))
first = None
for depth in depths:
    top = os.path.join(work, "chain%d" % depth)
    os.makedirs(top)
    chain(top, depth, True)
    start = time.monotonic()
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    run = subprocess.run(["/usr/bin/env", "python3", "-c",
        "import resource,subprocess,sys;"
        "r=subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL).returncode;"
        "print(r, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
        cli, "audit", "--home", home, "--group", "Bench", "--pc-kind", "assembled",
        "--name", "deep%d" % depth, "--detail", "--root", top], capture_output=True, text=True)
    seconds = time.monotonic() - start
    code, rss = run.stdout.split()
    rss = int(rss)
    if first is None: first = rss
    logs = 0
    logdir = os.path.join(home, "CheckOut", "LOGS")
    for f in os.listdir(logdir) if os.path.isdir(logdir) else []:
        with open(os.path.join(logdir, f), "rb") as lf:
            logs += sum(1 for line in lf if b"could not be examined" in line)
    print("%8d %12d %9.2f %10.2f %6s %d" % (depth, rss, seconds, rss / first, code, logs))
    remove(top, depth)
PY
