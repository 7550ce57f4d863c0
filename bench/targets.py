"""The list, archive and key targets, each measured side by side in one run.

    targets.py fixtures DIR             makes the large folders and archives
    targets.py run DIR MIVO TOOLS OUT.json [--runs N]
                                        measures, writes OUT.json
    targets.py report OUT.json          the table of met and missed targets

DIR is the fixture folder of measure.py (files/ and many/ are used as they
are); this adds huge/ (100,000 empty files), add1/, add300/, add3000/,
add20000/ (text files to add), x50/big.arc (201 members, 50 MiB) and keys/
(the 300 archives that the key bytes are measured on).
"""

import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import MIVO_QUIT, NNN_QUIT, environment  # noqa: E402
from ptyterm import Session  # noqa: E402

DOWN, PGDN, END = b"\x1b[B", b"\x1b[6~", b"\x1b[F"
ENTER, ESC = b"\r", b"\x1b"
ADD_SIZES = (1, 300, 3000, 20000)
FOLDERS = (("files", 300, "F018.ARC", "f021.arc", "1/300"),
           ("many", 30000, "F00018.ARC", "f00021.arc", "1/30000"),
           ("huge", 100000, "F000018.ARC", "f000021.arc", "1/100000"))


def empty_files(folder, n, width):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i in range(1, n + 1):
        open(os.path.join(folder, "f%0*d.arc" % (width, i)), "wb").close()


def make_fixtures(root):
    rnd = random.Random(2)
    empty_files(os.path.join(root, "huge"), 100000, 6)
    for n in ADD_SIZES:
        folder = os.path.join(root, "add%d" % n)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for i in range(1, n + 1):
            with open(os.path.join(folder, "t%05d.txt" % i), "w") as f:
                f.write("line %d of a small text file\n" % i * rnd.randint(1, 8))
    # 200 members of 256 KiB of incompressible bytes and one small text.
    x50 = os.path.join(root, "x50")
    shutil.rmtree(x50, ignore_errors=True)
    os.makedirs(os.path.join(x50, "src"))
    for i in range(1, 201):
        with open(os.path.join(x50, "src", "b%03d.bin" % i), "wb") as f:
            f.write(rnd.randbytes(256 * 1024))
    with open(os.path.join(x50, "src", "readme.txt"), "w") as f:
        f.write("the member that is taken out\n")
    names = sorted(os.listdir(os.path.join(x50, "src")))
    subprocess.run(["arc", "a", "../big.arc"] + names, cwd=os.path.join(x50, "src"), check=True,
                   stdout=subprocess.DEVNULL)
    shutil.rmtree(os.path.join(x50, "src"))


def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


# ---------------------------------------------------------------- lists
def first_frame_and_memory(root, mivo, env, runs):
    out = {}
    for sub, n, mivo_mark, nnn_mark, nnn_count in FOLDERS:
        cwd = os.path.join(root, sub)
        progs = {
            "mivo": ([mivo], lambda s, m=mivo_mark: m in s.text() and "Cancel" in s.row(24), MIVO_QUIT),
            "nnn": (["nnn"], lambda s, m=nnn_mark, c=nnn_count: m in s.text() and c in s.row(24), NNN_QUIT),
        }
        fig = {k: {"ms": [], "vm_hwm_kib": [], "count_shown": None} for k in progs}
        count = runs if n <= 300 else max(3, runs // 4)
        for run in range(count + 1):
            for name, (argv, ready, quit_keys) in progs.items():
                s = Session(argv, cwd, env)
                t = s.wait_for(ready, timeout=30)
                s.settle(quiet=0.3, timeout=30)
                hwm = s.vm_hwm_kib()
                text = s.screen.text()
                count_row = s.screen.row(2)
                s.close(quit_keys)
                if t is None:
                    raise SystemExit("%s in %s: no first frame:\n%s" % (name, sub, text))
                if run == 0:
                    continue
                fig[name]["ms"].append(t * 1000)
                fig[name]["vm_hwm_kib"].append(hwm)
                if name == "mivo":
                    # A long path runs over "QTY FILES:"; the count stays at column 68.
                    fig[name]["count_shown"] = count_row[68:].split()[:1] == [str(n)]
        out[str(n)] = fig
    return out


# ---------------------------------------------------------------- tools
def timed(argv, cwd, env, runs, prepare=None):
    times = []
    for _ in range(runs):
        if prepare:
            prepare()
        t = time.perf_counter()
        r = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append((time.perf_counter() - t) * 1000)
        if r.returncode != 0:
            raise SystemExit("%s: status %d" % (" ".join(argv[:4]), r.returncode))
    return times


def adds(root, tools, env, runs):
    out = {}
    tc = os.path.join(root, "tc")
    os.makedirs(tc, exist_ok=True)
    env = dict(env, MIVO_DRIVES="C=" + root)
    for n in ADD_SIZES:
        folder = "add%d" % n
        targets = [os.path.join(tc, "w%d.arc" % n), os.path.join(tc, "p%d.arc" % n)]

        def clean():
            for t in targets:
                if os.path.exists(t):
                    os.remove(t)
        count = runs if n <= 300 else 3
        pattern = "*.txt" if n > 1 else "t00001.txt"
        arc = timed(["/bin/sh", "-c", "arc a ../tc/w%d.arc %s" % (n, pattern)], os.path.join(root, folder),
                    env, count, clean)
        dos = "C:\\%s\\%s" % (folder.upper(), "*.TXT" if n > 1 else "T00001.TXT")
        pk = timed([os.path.join(tools, "mivo-cmd"), "/c", "PKARC -oct A C:\\TC\\P%d.ARC %s" % (n, dos)], root,
                   env, count, clean)
        out[str(n)] = {"arc_ms": arc, "pkarc_ms": pk}
    return out


def one_member(root, tools, env, runs):
    x50 = os.path.join(root, "x50")
    dest = os.path.join(x50, "out")
    env = dict(env, MIVO_DRIVES="C=" + root)

    def clean():
        shutil.rmtree(dest, ignore_errors=True)
        os.makedirs(dest)
    arc = timed(["/bin/sh", "-c", "cd out && arc x ../big.arc readme.txt"], x50, env, runs, clean)
    pk = timed([os.path.join(tools, "mivo-cmd"), "/c", "PKXARC -X C:\\X50\\BIG.ARC C:\\X50\\OUT README.TXT"], root,
               env, runs, clean)
    return {"arc_ms": arc, "pkxarc_ms": pk}


# ---------------------------------------------------------------- keys
def changed_cells(before, after):
    """The cells whose characters differ between two screens, and a floor
    for the bytes that bring the terminal from one to the other without a
    scroll: the UTF-8 bytes of what the changed cells show now, and a
    4-byte cursor move for every run of them on a row. (Colour changes are
    not seen by the emulator's text, so the floor is low where only colours
    change.)"""
    cells, floor = 0, 0
    for rb, ra in zip(before.split("\n"), after.split("\n")):
        in_run = False
        for cb, ca in zip(rb.ljust(80), ra.ljust(80)):
            if cb != ca:
                cells += 1
                floor += len(ca.encode("utf-8")) + (0 if in_run else 4)
            in_run = cb != ca
    return cells, floor


# A bar of the file list covers 45 cells of its row. A Down within the page
# changes only colours, which the emulator does not keep: its floor is the
# two bar rows, each a move, one colour change and its 45 glyphs.
BAR_ROW_FLOOR = 4 + 5 + 45


def key_bytes(root, mivo, env):
    """The bytes that each key costs: Down, PgDn, End and Home in the list
    of 300 files, Enter on BIG.ARC and Esc back in the folder of archives."""
    out = []
    for folder, ready, keys in (
            ("files", lambda sc: "F018.ARC" in sc.text() and "Cancel" in sc.row(24),
             (("Down", DOWN), ("PgDn", PGDN), ("End", END), ("Home", b"\x1b[H"))),
            ("arcs", lambda sc: "BIG.ARC" in sc.text() and "Cancel" in sc.row(24),
             (("Enter", ENTER), ("Esc", ESC)))):
        s = Session([mivo], os.path.join(root, folder), env)
        if s.wait_for(ready, timeout=10) is None:
            raise SystemExit("mivo: no first frame in %s" % folder)
        s.settle(quiet=0.3)
        for name, key in keys:
            before = s.screen.text()
            n0 = s.total_bytes()
            s.send(key)
            s.settle(quiet=0.3)
            cells, floor = changed_cells(before, s.screen.text())
            if cells == 0:
                floor = 2 * BAR_ROW_FLOOR
            out.append({"key": name, "bytes": s.total_bytes() - n0, "changed_cells": cells, "floor": floor})
        s.close(MIVO_QUIT)
    return out


# ---------------------------------------------------------------- report
def row(target, wanted, measured, met, why=""):
    return "| %s | %s | %s | %s | %s |" % (target, wanted, measured, "met" if met else "**missed**", why)


def report(path):
    with open(path) as f:
        r = json.load(f)
    lines = ["| target | wanted | measured (median) | | note |", "|---|---|---|---|---|"]
    for n, limit in (("300", 0.5), ("30000", 0.3), ("100000", 0.3)):
        f = r["lists"][n]
        m, x = med(f["mivo"]["ms"]), med(f["nnn"]["ms"])
        lines.append(row("first frame, %s files, against nnn" % n, "<= %g x" % limit,
                         "%.2f ms against %.2f: %.2f x" % (m, x, m / x), m <= limit * x,
                         "all %s listed: %s" % (n, "yes" if f["mivo"]["count_shown"] else "NO")))
    for n in ("300", "30000", "100000"):
        f = r["lists"][n]
        m, x = med(f["mivo"]["vm_hwm_kib"]), med(f["nnn"]["vm_hwm_kib"])
        lines.append(row("VmHWM, %s files, against nnn" % n, "<= 0.8 x", "%d KiB against %d: %.2f x" % (m, x, m / x),
                         m <= 0.8 * x))
    for n, a in r["adds"].items():
        ar, pk = med(a["arc_ms"]), med(a["pkarc_ms"])
        lines.append(row("add of %s file%s: PKARC against `arc a %s`" % (n, "" if n == "1" else "s",
                                                                         "*.txt" if n != "1" else "t00001.txt"),
                         "<= 1.5 x", "%.1f ms against %.1f: %.2f x" % (pk, ar, pk / ar), pk <= ar * 1.5,
                         "the tools'"))
    x = r["one_member"]
    ar, pk = med(x["arc_ms"]), med(x["pkxarc_ms"])
    lines.append(row("one member of a 50 MiB archive of 201: PKXARC -X against `arc x`", "<= 1.5 x",
                     "%.1f ms against %.1f: %.2f x" % (pk, ar, pk / ar), pk <= ar * 1.5, "the tools'"))
    for k in r["keys"]:
        floor = max(k["floor"], 1)
        lines.append(row("bytes for %s" % k["key"], "<= 1.2 x the floor",
                         "%d bytes, floor %d (%d cells changed): %.2f x" % (k["bytes"], k["floor"], k["changed_cells"],
                                                                           k["bytes"] / floor),
                         k["bytes"] <= 1.2 * floor, "the renderer"))
    return "\n".join(lines)


def main(argv):
    if len(argv) >= 2 and argv[0] == "fixtures":
        make_fixtures(argv[1])
        return 0
    if len(argv) >= 2 and argv[0] == "report":
        print(report(argv[1]))
        return 0
    if len(argv) >= 5 and argv[0] == "run":
        root, mivo, tools, out_path = argv[1:5]
        runs = int(argv[argv.index("--runs") + 1]) if "--runs" in argv else 10
        env = environment(root)
        results = {"runs": runs}
        results["lists"] = first_frame_and_memory(root, mivo, env, runs)
        results["adds"] = adds(root, tools, env, runs)
        results["one_member"] = one_member(root, tools, env, runs)
        results["keys"] = key_bytes(root, mivo, env)
        with open(out_path, "w") as f:
            json.dump(results, f, indent=1)
        print(report(out_path))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
