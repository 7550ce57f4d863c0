"""Whole-process figures of mivo and its peers in an 80 x 25 pseudo-terminal.

    measure.py fixtures DIR          makes the folders and archives measured
    measure.py run DIR MIVO OUT.json [--runs N]
                                     measures, writes OUT.json, prints a summary

DIR holds files/ (300 files), src/ (300 text files), arcs/big.arc (an ARC
archive of src/ made by arc) and home/ (a fresh HOME for the peers).
"""

import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyterm import Screen, Session  # noqa: E402

DOWN_NORMAL, DOWN_APP = b"\x1b[B", b"\x1bOB"
ENTER = b"\r"
MIVO_QUIT = b"\x1bx"      # Alt-X
NNN_QUIT = b"q"
MC_QUIT = b"\x1b[21~"     # F10

WORDS = "alpha beta gamma delta archive member text line".split()


# ---------------------------------------------------------------- fixtures
def make_fixtures(root):
    rnd = random.Random(1)
    for sub in ("files", "src", "arcs", "home", "tc"):
        path = os.path.join(root, sub)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    stamp = 1700000000  # one fixed modification time for every file
    for i in range(1, 301):
        name = os.path.join(root, "files", "f%03d.arc" % i)
        with open(name, "wb") as f:
            f.write(bytes(rnd.getrandbits(8) for _ in range(rnd.randint(100, 5000))))
        os.utime(name, (stamp, stamp))
        name = os.path.join(root, "src", "m%03d.txt" % i)
        with open(name, "w") as f:
            for _ in range(rnd.randint(5, 60)):
                f.write(" ".join(rnd.choice(WORDS) for _ in range(10)) + "\n")
        os.utime(name, (stamp, stamp))
    members = sorted(os.listdir(os.path.join(root, "src")))
    subprocess.run(["arc", "a", "../arcs/big.arc"] + members, cwd=os.path.join(root, "src"),
                   check=True, stdout=subprocess.DEVNULL)
    os.chmod(os.path.join(root, "arcs", "big.arc"), 0o644)


# ---------------------------------------------------------------- programs
def environment(root):
    env = {
        "TERM": "xterm-256color",
        "LANG": "C.UTF-8",
        "HOME": os.path.join(root, "home"),
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "SHELL": "/bin/sh",
        "USER": os.environ.get("USER", "root"),
    }
    return env


def file_names(text):
    return set(re.findall(r"\b[fF]\d{3}\.(?:arc|ARC)\b", text))


def programs(root, mivo):
    """The peers of the file list: argv, folder, first-frame marker and its
    description, quit keys."""
    files = os.path.join(root, "files")
    return {
        "mivo": dict(argv=[mivo], cwd=files, quit=MIVO_QUIT,
                     ready=lambda s: "F018.ARC" in s.text() and "Cancel" in s.row(24),
                     marker='"F018.ARC" (last file of the page) and "Cancel" on the legend line'),
        "nnn": dict(argv=["nnn"], cwd=files, quit=NNN_QUIT,
                    ready=lambda s: "f021.arc" in s.text() and "1/300" in s.row(24),
                    marker='"f021.arc" (last file of the page) and "1/300" on the status line'),
        "mc": dict(argv=["mc", "-u", "-X", "-d"], cwd=files, quit=MC_QUIT,
                   ready=lambda s: s.text().count("f015.arc") == 2 and "10Quit" in s.row(24),
                   marker='"f015.arc" (last file of the page) in both panels and "10Quit" on the key bar'),
    }


def down_key(session):
    return DOWN_APP if session.screen.app_cursor else DOWN_NORMAL


def complete_time(session):
    """The time of the first chunk after which the screen showed what it
    showed once the program had settled."""
    final = session.screen.text()
    replay = Screen(session.rows, session.cols)
    for t, data in session.chunks:
        replay.feed(data)
        if replay.text() == final:
            return t
    return None


# ---------------------------------------------------------------- figures
def first_frames(progs, env, runs):
    out = {name: {"marker_ms": [], "complete_ms": [], "bytes": []} for name in progs}
    for run in range(runs + 1):  # the first round warms the caches
        for name, p in progs.items():
            s = Session(p["argv"], p["cwd"], env)
            t = s.wait_for(p["ready"], timeout=10)
            s.settle(quiet=0.3)
            done = complete_time(s)
            nbytes = s.total_bytes()
            s.close(p["quit"])
            if run == 0:
                continue
            if t is None:
                raise SystemExit("%s: no first frame within 10 s:\n%s" % (name, s.screen.text()))
            out[name]["marker_ms"].append(t * 1000)
            out[name]["complete_ms"].append(done * 1000 if done is not None else None)
            out[name]["bytes"].append(nbytes)
    return out


def down_bytes(progs, env, presses=40):
    out = {}
    for name, p in progs.items():
        s = Session(p["argv"], p["cwd"], env)
        if s.wait_for(p["ready"], timeout=10) is None:
            raise SystemExit("%s: no first frame" % name)
        s.settle(quiet=0.3)
        steps = []
        for _ in range(presses):
            before = file_names(s.screen.text())
            n0 = s.total_bytes()
            s.send(down_key(s))
            s.settle(quiet=0.1)
            after = file_names(s.screen.text())
            steps.append({"bytes": s.total_bytes() - n0, "scrolled": before != after})
        hwm = s.vm_hwm_kib()
        s.close(p["quit"])
        within = [x["bytes"] for x in steps if not x["scrolled"]]
        scroll = [x["bytes"] for x in steps if x["scrolled"]]
        out[name] = {"steps": steps, "within": within, "scroll": scroll, "vm_hwm_kib": hwm}
    return out


def archive_open(root, mivo, env, runs):
    arcs = os.path.join(root, "arcs")
    big = os.path.join(arcs, "big.arc")
    members_shown = lambda s: "m018.txt" in s.text() and "Cancel" in s.row(24)  # noqa: E731
    mc_members = lambda s: "m015.txt" in s.text() and "10Quit" in s.row(24)  # noqa: E731
    starts = {
        "mivo BIG.ARC": dict(argv=[mivo, "BIG.ARC"], ready=members_shown, quit=MIVO_QUIT),
        "mc -u -X -d big.arc/uarc://": dict(argv=["mc", "-u", "-X", "-d", big + "/uarc://"],
                                            ready=mc_members, quit=MC_QUIT),
    }
    listers = {
        "arc l big.arc": ["arc", "l", "big.arc"],
        "nomarch -l big.arc": ["nomarch", "-l", "big.arc"],
        "lsar -l big.arc": ["lsar", "-l", "big.arc"],
    }
    # Opened from the program's own list: the time from Enter to the list.
    inside = {
        "mivo: Enter on BIG.ARC": dict(
            argv=[mivo], ready=lambda s: "BIG.ARC" in s.text() and "Cancel" in s.row(24),
            keys=[], opened=members_shown, quit=MIVO_QUIT),
        "mc: Enter on big.arc": dict(
            argv=["mc", "-u", "-X", "-d"], ready=lambda s: "big.arc" in s.text() and "10Quit" in s.row(24),
            keys=["down"], opened=mc_members, quit=MC_QUIT),
    }
    out = {k: {"ms": [], "vm_hwm_kib": []} for k in list(starts) + list(listers) + list(inside)}
    for run in range(runs + 1):
        for name, p in starts.items():
            s = Session(p["argv"], arcs, env)
            t = s.wait_for(p["ready"], timeout=10)
            s.settle(quiet=0.2)
            hwm = s.vm_hwm_kib()
            s.close(p["quit"])
            if run == 0:
                continue
            if t is None:
                raise SystemExit("%s: the members never showed:\n%s" % (name, s.screen.text()))
            out[name]["ms"].append(t * 1000)
            out[name]["vm_hwm_kib"].append(hwm)
        for name, argv in listers.items():
            s = Session(argv, arcs, env)
            status = s.wait_exit(timeout=10)
            text = b"".join(c for _, c in s.chunks)
            s.close()
            if run == 0:
                continue
            if status != 0 or b"m300.txt" not in text:
                raise SystemExit("%s: status %s, output %r" % (name, status, text[-300:]))
            out[name]["ms"].append(s.exit_time * 1000)
            out[name]["vm_hwm_kib"].append(s.max_rss_kib)
        for name, p in inside.items():
            s = Session(p["argv"], arcs, env)
            if s.wait_for(p["ready"], timeout=10) is None:
                raise SystemExit("%s: no first frame:\n%s" % (name, s.screen.text()))
            s.settle(quiet=0.3)
            for k in p["keys"]:
                s.send(down_key(s))
                s.settle(quiet=0.2)
            sent = time.perf_counter() - s.t0
            s.send(ENTER)
            t = s.wait_for(p["opened"], timeout=10)
            s.settle(quiet=0.2)
            hwm = s.vm_hwm_kib()
            s.close(p["quit"])
            if run == 0:
                continue
            if t is None:
                raise SystemExit("%s: the members never showed:\n%s" % (name, s.screen.text()))
            out[name]["ms"].append((t - sent) * 1000)
            out[name]["vm_hwm_kib"].append(hwm)
    return out


# ---------------------------------------------------------------- report
def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def summary(results):
    lines = []
    ff = results["first_frame"]
    lines.append("first frame (median of %d runs, ms): marker / complete screen / bytes" % results["runs"])
    for name, r in ff.items():
        lines.append("  %-5s %7.2f  %7.2f  %6d" % (name, med(r["marker_ms"]), med(r["complete_ms"]), med(r["bytes"])))
    lines.append("bytes per Down: within a page (median, max) / scrolling (median, max) / VmHWM KiB")
    for name, r in results["down"].items():
        w, s = r["within"], r["scroll"]
        lines.append("  %-5s %5s %5s   %5s %5s   %6d" % (
            name, med(w), max(w) if w else "-", med(s), max(s) if s else "-", r["vm_hwm_kib"]))
    lines.append("archive of 300 members (median ms, VmHWM or max RSS KiB)")
    for name, r in results["archive"].items():
        lines.append("  %-30s %8.2f  %6s" % (name, med(r["ms"]), med(r["vm_hwm_kib"])))
    return "\n".join(lines)


def main(argv):
    if len(argv) >= 2 and argv[0] == "fixtures":
        make_fixtures(argv[1])
        return 0
    if len(argv) >= 4 and argv[0] == "run":
        root, mivo, out_path = argv[1], argv[2], argv[3]
        runs = int(argv[argv.index("--runs") + 1]) if "--runs" in argv else 20
        env = environment(root)
        progs = programs(root, mivo)
        results = {"runs": runs, "markers": {k: p["marker"] for k, p in progs.items()}}
        results["first_frame"] = first_frames(progs, env, runs)
        results["down"] = down_bytes(progs, env)
        results["archive"] = archive_open(root, mivo, env, runs)
        with open(out_path, "w") as f:
            json.dump(results, f, indent=1)
        print(summary(results))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
