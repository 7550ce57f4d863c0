#!/usr/bin/env python3
"""`mivo --test` beside `arc t` and `nomarch -t` over 2,000 archives.

    bench/test_archives.py [--mivo PATH] [--count N] [--runs N] [--without NAME,...]
                           [--fuzz-corpus DIR]

The archives are copies of the files of ../shared/arc-corpus (real/ and
generated/, in turn), made at bench time in build/bench/test-archives/ and
named a0001.arc on, so that the folder's *.ARC mask finds every one. mivo
tests the folder in one run; arc and nomarch take one archive a call, so
each is called once per archive, as a script over the folder would.
Also times `mivo --test` on every file of the decoder's fuzz corpus
(scripts/fuzz keeps it in build/fuzz/corpus/arc_decode_fuzz), one file a
run, and gives the slowest.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
main = os.path.dirname(here)


# A call of a peer that runs longer is stopped and counted at this time,
# which flatters the peer: arc and nomarch spend many seconds on some
# damaged archives of the corpus.
PEER_TIMEOUT = 1.0


def timed(argv_list, timeout=PEER_TIMEOUT):
    """Wall time of running each argv in turn, output thrown away, and the
    number of calls stopped at the time-out."""
    stopped = 0
    start = time.perf_counter()
    for argv in argv_list:
        try:
            subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout, cwd="/")
        except subprocess.TimeoutExpired:
            stopped += 1
    return time.perf_counter() - start, stopped


def main_():
    p = argparse.ArgumentParser()
    p.add_argument("--mivo", default=os.path.join(main, "build/bench/bin/mivo"))
    p.add_argument("--corpus", default=os.path.join(main, "../shared/arc-corpus"))
    p.add_argument("--count", type=int, default=2000)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--without", default="",
                   help="corpus files left out of the copies, by name, comma-separated")
    p.add_argument("--fuzz-corpus", default=os.path.join(main, "build/fuzz/corpus/arc_decode_fuzz"))
    args = p.parse_args()

    sources = []
    for part in ("real", "generated"):
        folder = os.path.join(args.corpus, part)
        if not os.path.isdir(folder):
            sys.exit("bench: no corpus at " + args.corpus)
        left_out = set(filter(None, args.without.split(",")))
        sources += sorted(os.path.join(folder, n) for n in os.listdir(folder) if n not in left_out)
    work = os.path.join(main, "build/bench/test-archives")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    archives = []
    for i in range(args.count):
        path = os.path.join(work, "a%04d.arc" % (i + 1))
        shutil.copyfile(sources[i % len(sources)], path)
        archives.append(path)
    size = sum(os.path.getsize(a) for a in archives)

    peers = {
        "mivo --test FOLDER": lambda: [[args.mivo, "--test", work]],
        "arc t (one call each)": lambda: [["arc", "t", a] for a in archives],
        "nomarch -t (one call each)": lambda: [["nomarch", "-t", a] for a in archives],
    }
    results = {}
    stops = {}
    for name, argv in peers.items():
        runs = [timed(argv(), timeout=600 if name.startswith("mivo") else PEER_TIMEOUT) for _ in range(args.runs)]
        results[name] = statistics.median(t for t, _ in runs)
        stops[name] = max(s for _, s in runs)
    arc_time = results["arc t (one call each)"]
    print("%d archives from %d corpus files%s, %.1f MiB, median of %d runs" %
          (args.count, len(sources), " (without %s)" % args.without if args.without else "", size / 1048576,
           args.runs))
    print("| command | seconds | x arc t | calls stopped at %.0f s |" % PEER_TIMEOUT)
    print("|---|---|---|---|")
    for name, t in results.items():
        print("| %s | %.3f | %.3f | %d |" % (name, t, t / arc_time, stops[name]), flush=True)
    ratio = results["mivo --test FOLDER"] / arc_time
    print("target at most 0.1 x arc t: %s (%.3f)" % ("met" if ratio <= 0.1 else "NOT met", ratio))

    if os.path.isdir(args.fuzz_corpus):
        files = [os.path.join(args.fuzz_corpus, n) for n in sorted(os.listdir(args.fuzz_corpus))]
        # Each file twice, the faster run kept: the first may wait on the disc.
        slowest = max((min(timed([[args.mivo, "--test", f]], timeout=600)[0] for _ in range(2)), f) for f in files)
        print("fuzz corpus: %d files, slowest %.1f ms (%s), process start included; target 50 ms: %s" %
              (len(files), slowest[0] * 1000, os.path.basename(slowest[1]),
               "met" if slowest[0] <= 0.05 else "NOT met"))
    else:
        print("fuzz corpus: none at %s (run scripts/fuzz first)" % args.fuzz_corpus)


if __name__ == "__main__":
    main_()
