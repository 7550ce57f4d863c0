"""Two builds of mivo side by side: the first frame in an 80 x 25
pseudo-terminal and the peak memory after it, in alternating runs.

    link_compare.py FIXTURES NAME=MIVO NAME=MIVO ... [--runs N]

FIXTURES is a folder made by `measure.py fixtures`. Start time without a
terminal is measured apart, by hyperfine on `mivo r` (see bench/README.md).
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import MIVO_QUIT, environment, programs  # noqa: E402
from ptyterm import Session  # noqa: E402


def main(argv):
    runs = int(argv[argv.index("--runs") + 1]) if "--runs" in argv else 30
    args = [a for i, a in enumerate(argv) if a != "--runs" and (i == 0 or argv[i - 1] != "--runs")]
    root, builds = args[0], [a.split("=", 1) for a in args[1:]]
    env = environment(root)
    frames = {name: [] for name, _ in builds}
    hwm = {name: [] for name, _ in builds}
    for run in range(runs + 1):  # the first round warms the caches
        for name, mivo in builds:
            p = programs(root, mivo)["mivo"]
            s = Session(p["argv"], p["cwd"], env)
            t = s.wait_for(p["ready"], timeout=10)
            s.settle(quiet=0.2)
            peak = s.vm_hwm_kib()
            s.close(MIVO_QUIT)
            if t is None:
                raise SystemExit("%s: no first frame within 10 s" % name)
            if run > 0:
                frames[name].append(t * 1000)
                hwm[name].append(peak)
    print("| build | first frame, median of %d (ms) | VmHWM after it, median (KiB) |" % runs)
    print("|---|---:|---:|")
    for name, _ in builds:
        print("| %s | %.2f | %d |" % (name, statistics.median(frames[name]), statistics.median(hwm[name])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
