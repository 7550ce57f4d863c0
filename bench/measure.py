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
    for sub in ("files", "src", "arcs", "home", "tc", "many"):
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
    for i in range(1, 30001):  # a folder of 30,000 files, empty ones
        name = os.path.join(root, "many", "f%05d.arc" % i)
        open(name, "wb").close()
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


def many_programs(root, mivo):
    """The same programs in the folder of 30,000 files."""
    many = os.path.join(root, "many")
    return {
        "mivo": dict(argv=[mivo], cwd=many, quit=MIVO_QUIT,
                     ready=lambda s: "F00018.ARC" in s.text() and "Cancel" in s.row(24)),
        "nnn": dict(argv=["nnn"], cwd=many, quit=NNN_QUIT,
                    ready=lambda s: "f00021.arc" in s.text() and "1/30000" in s.row(24)),
        "mc": dict(argv=["mc", "-u", "-X", "-d"], cwd=many, quit=MC_QUIT,
                   ready=lambda s: s.text().count("f00015.arc") == 2 and "10Quit" in s.row(24)),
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
def harness_floor(env, runs):
    """What this harness adds to every figure: the time until a program that
    only writes one word shows it."""
    times = []
    for _ in range(runs + 1):
        s = Session(["/bin/echo", "READY"], "/", env)
        t = s.wait_for(lambda sc: "READY" in sc.text(), timeout=5)
        s.close()
        times.append(t * 1000)
    return times[1:]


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
    lines = ["harness floor (echo shown): %.2f ms" % med(results["floor_ms"])]
    ff = results["first_frame"]
    lines.append("first frame (median of %d runs, ms): marker / complete screen / bytes" % results["runs"])
    for name, r in ff.items():
        lines.append("  %-5s %7.2f  %7.2f  %6d" % (name, med(r["marker_ms"]), med(r["complete_ms"]), med(r["bytes"])))
    if "first_frame_many" in results:
        lines.append("first frame, 30,000 files (median ms): " + ", ".join(
            "%s %.2f" % (name, med(r["marker_ms"])) for name, r in results["first_frame_many"].items()))
    lines.append("bytes per Down: within a page (median, max) / scrolling (median, max) / VmHWM KiB")
    for name, r in results["down"].items():
        w, s = r["within"], r["scroll"]
        lines.append("  %-5s %5s %5s   %5s %5s   %6d" % (
            name, med(w), max(w) if w else "-", med(s), max(s) if s else "-", r["vm_hwm_kib"]))
    lines.append("archive of 300 members (median ms, VmHWM or max RSS KiB)")
    for name, r in results["archive"].items():
        lines.append("  %-30s %8.2f  %6s" % (name, med(r["ms"]), med(r["vm_hwm_kib"])))
    return "\n".join(lines)


def ratio_row(what, target, value, met, note=""):
    return "| %s | %s | %s | %s |%s" % (what, target, value, "met" if met else "**missed**", (" " + note) if note else "")


def hyperfine_median_ms(path, name):
    with open(path) as f:
        for r in json.load(f)["results"]:
            if r["command"] == name:
                return r["median"] * 1000
    raise KeyError(name)


def report(out_dir):
    """The markdown tables of bench/README.md from the results of one run."""
    with open(os.path.join(out_dir, "pty.json")) as f:
        pty = json.load(f)
    ff, down, arc = pty["first_frame"], pty["down"], pty["archive"]
    m = {k: med(v["marker_ms"]) for k, v in ff.items()}
    lines = ["### Whole process, 80 x 25 pseudo-terminal (median of %d runs)" % pty["runs"], "",
             "| figure | mivo | nnn | mc -u -X -d |", "|---|---:|---:|---:|"]
    lines.append("| first frame, folder of 300 files (ms) | %.2f | %.2f | %.2f |" % (m["mivo"], m["nnn"], m["mc"]))
    if "floor_ms" in pty:
        lines.append("| (the harness itself: `/bin/echo READY` shown, ms) | %.2f | | |" % med(pty["floor_ms"]))
    lines.append("| bytes of that first frame | %d | %d | %d |" % tuple(med(ff[k]["bytes"]) for k in ("mivo", "nnn", "mc")))
    many = pty.get("first_frame_many")
    if many:
        mm = {k: med(v["marker_ms"]) for k, v in many.items()}
        lines.append("| first frame, folder of 30,000 files (ms) | %.2f | %.2f | %.2f |" % (mm["mivo"], mm["nnn"], mm["mc"]))
    lines.append("| bytes per Down within a page (median / max) | %s | %s | %s |" % tuple(
        "%g / %d" % (med(down[k]["within"]), max(down[k]["within"])) for k in ("mivo", "nnn", "mc")))
    lines.append("| bytes per scrolling Down (median / max) | %s | %s | %s |" % tuple(
        "%g / %d" % (med(down[k]["scroll"]), max(down[k]["scroll"])) if down[k]["scroll"] else "-"
        for k in ("mivo", "nnn", "mc")))
    lines.append("| Downs of 40 that scrolled | %s | %s | %s |" % tuple(
        len(down[k]["scroll"]) for k in ("mivo", "nnn", "mc")))
    lines.append("| bytes of each scrolling Down, key by key | %s | %s | %s |" % tuple(
        " ".join(str(b) for b in down[k]["scroll"]) or "-" for k in ("mivo", "nnn", "mc")))
    lines.append("| peak memory, VmHWM after 40 Downs (KiB) | %d | %d | %d |" % tuple(
        down[k]["vm_hwm_kib"] for k in ("mivo", "nnn", "mc")))
    lines += ["", "### A 300-member archive (median of %d runs)" % pty["runs"], "",
              "| program | time until the members are shown (ms) | VmHWM (KiB) |", "|---|---:|---:|"]
    lists = os.path.join(out_dir, "list.json")
    for name, r in arc.items():
        hwm = int(med(r["vm_hwm_kib"])) if not name.split()[0] in ("arc", "nomarch", "lsar") else None
        extra = ""
        if os.path.exists(lists) and name.split()[0] in ("arc", "nomarch", "lsar"):
            extra = " (hyperfine: %.2f)" % hyperfine_median_ms(lists, name)
        lines.append("| `%s` | %.2f%s | %s |" % (name, med(r["ms"]), extra, hwm if hwm else "-"))
    tc = os.path.join(out_dir, "toolchain.json")
    if os.path.exists(tc):
        with open(tc) as f:
            tcr = json.load(f)["results"]
        lines += ["", "### The tool chain (hyperfine, median)", "", "| command | ms |", "|---|---:|"]
        for r in tcr:
            lines.append("| %s | %.2f |" % (r["command"], r["median"] * 1000))
    gb = os.path.join(out_dir, "gbench.json")
    if os.path.exists(gb):
        with open(gb) as f:
            g = json.load(f)["benchmarks"]
        lines += ["", "### In process (Google Benchmark, median of the repetitions)", "",
                  "| benchmark | time (us) |", "|---|---:|"]
        for b in g:
            if b.get("aggregate_name") == "median":
                lines.append("| %s | %.1f |" % (b["run_name"], b["real_time"]))

    # The targets, as ratios measured side by side.
    lines += ["", "### Targets", "", "| target | wanted | measured | |", "|---|---|---|---|"]
    lines.append(ratio_row("first frame against nnn", "<= 0.6 x", "%.2f x" % (m["mivo"] / m["nnn"]),
                           m["mivo"] <= 0.6 * m["nnn"]))
    lines.append(ratio_row("first frame against mc", "<= 0.2 x", "%.2f x" % (m["mivo"] / m["mc"]),
                           m["mivo"] <= 0.2 * m["mc"]))
    if many:
        lines.append(ratio_row("first frame, 30,000 files, against nnn", "<= 0.5 x", "%.2f x" % (mm["mivo"] / mm["nnn"]),
                               mm["mivo"] <= 0.5 * mm["nnn"]))
    w, sc = med(down["mivo"]["within"]), med(down["mivo"]["scroll"])
    lines.append(ratio_row("bytes per Down within a page", "<= 117", "%g (max %d)" % (w, max(down["mivo"]["within"])),
                           max(down["mivo"]["within"]) <= 117))
    sn = med(down["nnn"]["scroll"])
    lines.append(ratio_row("bytes per scrolling Down against nnn", "<= 0.8 x",
                           "%g (max %d) against %g: %.2f x" % (sc, max(down["mivo"]["scroll"]), sn, sc / sn),
                           sc <= 0.8 * sn))
    a_mivo, a_mc = med(arc["mivo BIG.ARC"]["ms"]), med(arc["mc -u -X -d big.arc/uarc://"]["ms"])
    lines.append(ratio_row("archive opened: `mivo BIG.ARC` against mc started on it", ">= 10 x faster",
                           "%.1f x" % (a_mc / a_mivo), a_mc >= 10 * a_mivo))
    e_mivo, e_mc = med(arc["mivo: Enter on BIG.ARC"]["ms"]), med(arc["mc: Enter on big.arc"]["ms"])
    lines.append(ratio_row("archive opened with Enter from the program's own list", ">= 10 x faster",
                           "%.1f x" % (e_mc / e_mivo), e_mc >= 10 * e_mivo))
    h_mivo, h_nnn = down["mivo"]["vm_hwm_kib"], down["nnn"]["vm_hwm_kib"]
    lines.append(ratio_row("peak memory against nnn", "<= 0.8 x", "%.2f x" % (h_mivo / h_nnn), h_mivo <= 0.8 * h_nnn))
    if os.path.exists(tc):
        byname = {r["command"]: r["median"] for r in tcr}
        for label, limit in (("300 files", 1.05), ("1 file", 2.5)):
            a = byname["arc a (%s)" % label]
            c = byname["mivo-cmd /c PKARC -oct A (%s)" % label]
            lines.append(ratio_row("tool chain against `arc a`, %s" % label, "<= %g x" % limit, "%.2f x" % (c / a),
                                   c <= limit * a))
    return "\n".join(lines)


def main(argv):
    if len(argv) >= 2 and argv[0] == "report":
        print(report(argv[1]))
        return 0
    if len(argv) >= 2 and argv[0] == "fixtures":
        make_fixtures(argv[1])
        return 0
    if len(argv) >= 4 and argv[0] == "run":
        root, mivo, out_path = argv[1], argv[2], argv[3]
        runs = int(argv[argv.index("--runs") + 1]) if "--runs" in argv else 20
        env = environment(root)
        progs = programs(root, mivo)
        results = {"runs": runs, "markers": {k: p["marker"] for k, p in progs.items()}}
        results["floor_ms"] = harness_floor(env, runs)
        results["first_frame"] = first_frames(progs, env, runs)
        results["first_frame_many"] = first_frames(many_programs(root, mivo), env, max(3, runs // 4))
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
