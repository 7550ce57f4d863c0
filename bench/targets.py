"""The list, archive and key targets, each measured side by side in one run.

    targets.py fixtures DIR             makes the large folders and archives
    targets.py run DIR MIVO TOOLS OUT.json [--runs N]
                                        measures, writes OUT.json
    targets.py report OUT.json          the table of met and missed targets

DIR is the fixture folder of measure.py (files/ and many/ are used as they
are); this adds tenk/ (10,000 empty files), huge/ (100,000), million/
(1,000,000), add1/, add300/, add3000/, add20000/ (text files to add),
x50/big.arc (201 members, 50 MiB) and del65k/m65.arc (65,000 stored
members). The folders of the tagged batches are made afresh for each run.

    --only NAME[,NAME]   lists, adds, delete, one_member, batches, keys
"""

import json
import os
import struct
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
END_APP = b"\x1bOF"
ENTER, ESC = b"\r", b"\x1b"
ADD_SIZES = (1, 300, 3000, 20000)
# folder, files, the last name of mivo's and of nnn's first page, nnn's
# count, and the last name of the list (the page that End brings).
FOLDERS = (("files", 300, "F018.ARC", "f021.arc", "1/300", "300"),
           ("tenk", 10000, "F00018.ARC", "f00021.arc", "1/10000", "10000"),
           ("many", 30000, "F00018.ARC", "f00021.arc", "1/30000", "30000"),
           ("huge", 100000, "F000018.ARC", "f000021.arc", "1/100000", "100000"),
           ("million", 1000000, "F0000018.ARC", "f0000021.arc", "1/1000000", "1000000"))
BATCH_DELETE = (1000, 10000, 30000)
BATCH_COPY = (1000, 10000)


def empty_files(folder, n, width):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i in range(1, n + 1):
        open(os.path.join(folder, "f%0*d.arc" % (width, i)), "wb").close()


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def stored_archive(path, n):
    """An archive of n small stored members M00001.TXT ..., as arc stores
    them (method 2), with its end marker."""
    out = bytearray()
    for i in range(1, n + 1):
        data = b"member %d\n" % i
        out += bytes([0x1A, 2]) + (b"M%05d.TXT" % i).ljust(13, b"\0")
        out += struct.pack("<IHHHI", len(data), 0x2A21, 0x5000, crc16(data), len(data)) + data
    out += b"\x1a\x00"
    with open(path, "wb") as f:
        f.write(out)


def make_fixtures(root):
    rnd = random.Random(2)
    empty_files(os.path.join(root, "tenk"), 10000, 5)
    empty_files(os.path.join(root, "huge"), 100000, 6)
    empty_files(os.path.join(root, "million"), 1000000, 7)
    os.makedirs(os.path.join(root, "del65k"), exist_ok=True)
    stored_archive(os.path.join(root, "del65k", "m65.arc"), 65000)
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
    """The first frame, then End sent at once: the first key's time (from
    the End to the screen showing the list's last name) and the frame and
    the key together; VmHWM once the screen has settled after them."""
    out = {}
    for sub, n, mivo_mark, nnn_mark, nnn_count, last in FOLDERS:
        cwd = os.path.join(root, sub)
        if not os.path.isdir(cwd):
            continue
        width = len(mivo_mark.split(".")[0]) - 1
        mivo_last = "F%0*d.ARC" % (width, int(last))
        nnn_last = "f%0*d.arc" % (width, int(last))
        progs = {
            "mivo": ([mivo], lambda s, m=mivo_mark: m in s.text() and "Cancel" in s.row(24),
                     lambda s, m=mivo_last: m in s.text(), MIVO_QUIT),
            "nnn": (["nnn"], lambda s, m=nnn_mark, c=nnn_count: m in s.text() and c in s.row(24),
                    lambda s, m=nnn_last, c="%s/%s" % (last, last): m in s.text() and c in s.row(24), NNN_QUIT),
        }
        fig = {k: {"ms": [], "key_ms": [], "frame_key_ms": [], "vm_hwm_kib": [], "count_shown": None}
               for k in progs}
        count = runs if n <= 300 else max(3, runs // 4) if n <= 100000 else 3
        for run in range(count + 1):
            for name, (argv, ready, at_end, quit_keys) in progs.items():
                s = Session(argv, cwd, env)
                t = s.wait_for(ready, timeout=60)
                sent = time.perf_counter() - s.t0
                s.send(END_APP if s.screen.app_cursor else END)
                t_end = s.wait_for(at_end, timeout=60)
                s.settle(quiet=0.3, timeout=60)
                hwm = s.vm_hwm_kib()
                text = s.screen.text()
                count_row = s.screen.row(2)
                s.close(quit_keys)
                if t is None or t_end is None:
                    raise SystemExit("%s in %s: no first frame or no last page:\n%s" % (name, sub, text))
                if run == 0:
                    continue
                fig[name]["ms"].append(t * 1000)
                fig[name]["key_ms"].append((t_end - sent) * 1000)
                fig[name]["frame_key_ms"].append(t_end * 1000)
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


def timed_pair(a, b, env, runs, prepare=None):
    """Two commands (argv, cwd) run in turn, run by run, so that both see
    the same load; the times of each."""
    times = ([], [])
    for _ in range(runs):
        for k, (argv, cwd) in enumerate((a, b)):
            times[k].extend(timed(argv, cwd, env, 1, prepare))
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
        # One quoted wildcard, which arc expands itself: given thousands of
        # names, arc reads the folder once for each of them.
        pattern = "'*.txt'" if n > 1 else "t00001.txt"
        dos = "C:\\%s\\%s" % (folder.upper(), "*.TXT" if n > 1 else "T00001.TXT")
        arc, pk = timed_pair((["/bin/sh", "-c", "arc a ../tc/w%d.arc %s" % (n, pattern)], os.path.join(root, folder)),
                             ([os.path.join(tools, "mivo-cmd"), "/c", "PKARC -oct A C:\\TC\\P%d.ARC %s" % (n, dos)],
                              root), env, count, clean)
        out[str(n)] = {"arc_ms": arc, "pkarc_ms": pk}
    return out


def delete_one(root, tools, env, runs):
    """PKARC -D of one member of 65,000 against arc d, on a fresh copy."""
    folder = os.path.join(root, "del65k")
    env = dict(env, MIVO_DRIVES="C=" + root)

    def fresh():
        shutil.copyfile(os.path.join(folder, "m65.arc"), os.path.join(folder, "t.arc"))
    arc, pk = timed_pair((["arc", "d", "t.arc", "M32000.TXT"], folder),
                         ([os.path.join(tools, "mivo-cmd"), "/c", "PKARC -D C:\\DEL65K\\T.ARC M32000.TXT"], root),
                         env, runs, fresh)
    return {"arc_ms": arc, "pkarc_ms": pk}


def one_member(root, tools, env, runs):
    x50 = os.path.join(root, "x50")
    dest = os.path.join(x50, "out")
    env = dict(env, MIVO_DRIVES="C=" + root)

    def clean():
        shutil.rmtree(dest, ignore_errors=True)
        os.makedirs(dest)
    arc, pk = timed_pair((["/bin/sh", "-c", "cd out && arc x ../big.arc readme.txt"], x50),
                         ([os.path.join(tools, "mivo-cmd"), "/c", "PKXARC -X C:\\X50\\BIG.ARC C:\\X50\\OUT README.TXT"],
                          root), env, runs, clean)
    return {"arc_ms": arc, "pkxarc_ms": pk}


# ---------------------------------------------------------------- batches
def tagged_batch(root, mivo, env, n, what):
    """Tags n files in mivo's list (T and Down for each), then deletes,
    copies or moves them; the time from the key that starts the batch to
    the list drawn again (to the end of the program when a delete left no
    file). Beside it rm, cp or mv of the same files. Milliseconds."""
    src, dest = os.path.join(root, "batch"), os.path.join(root, "batchto")
    env = dict(env, MIVO_DRIVES="C=" + root)

    def fresh():
        empty_files(src, n, 5)
        shutil.rmtree(dest, ignore_errors=True)
        os.makedirs(dest)
    fresh()
    peer = {"delete": "rm -f -- *.arc", "copy": "cp -p -- *.arc ../batchto/", "move": "mv -- *.arc ../batchto/"}[what]
    t = time.perf_counter()
    subprocess.run(["/bin/sh", "-c", peer], cwd=src, env=env, check=True)
    peer_ms = (time.perf_counter() - t) * 1000
    fresh()
    s = Session([mivo], src, env)
    if s.wait_for(lambda sc: "F00018.ARC" in sc.text() and "Cancel" in sc.row(24), timeout=60) is None:
        raise SystemExit("mivo: no first frame in batch/")
    key = b"T" + (b"\x1bOB" if s.screen.app_cursor else DOWN)
    for start in range(0, n, 500):
        s.send(key * (min(n, start + 500) - start))
        s.settle(quiet=0.05, timeout=60)
    if what == "delete":
        s.send(b"D")
        s.wait_for(lambda sc: "ARE YOU SURE" in sc.text(), timeout=30)
        sent = time.perf_counter() - s.t0
        s.send(b"Y")
    else:
        s.send(b"\x1bc" if what == "copy" else b"\x1bm")
        s.wait_for(lambda sc: "Provide a Drive" in sc.text(), timeout=30)
        s.send(b"C:\\BATCHTO")
        s.settle(quiet=0.1)
        sent = time.perf_counter() - s.t0
        s.send(ENTER)
    # The screen is written only between keys: a batch may be silent to
    # its end, which the files tell; the list drawn after it ends the time.
    want = {"delete": (0, 0), "copy": (n, n), "move": (0, n)}[what]
    deadline = time.perf_counter() + 3600
    while time.perf_counter() < deadline and (len(os.listdir(src)), len(os.listdir(dest))) != want:
        try:
            s._read_some(0.01)
        except EOFError:
            break
    s.settle(quiet=0.5, timeout=600)
    end = s.chunks[-1][0] if s.exit_time is None else max(s.chunks[-1][0], s.exit_time)
    s.close(MIVO_QUIT)
    left, there = len(os.listdir(src)), len(os.listdir(dest))
    return {"mivo_ms": (end - sent) * 1000, "peer_ms": peer_ms, "done": (left, there) == want,
            "left": left, "there": there}


def batches(root, mivo, env):
    out = {}
    for what, sizes in (("delete", BATCH_DELETE), ("copy", BATCH_COPY), ("move", BATCH_COPY)):
        for n in sizes:
            out["%s %d" % (what, n)] = tagged_batch(root, mivo, env, n, what)
    shutil.rmtree(os.path.join(root, "batch"), ignore_errors=True)
    shutil.rmtree(os.path.join(root, "batchto"), ignore_errors=True)
    return out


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


def ratio_row(target, limit, ours, theirs, what, note=""):
    if ours is None or theirs is None:
        return row(target, "<= %g x" % limit, "not measured", False, note)
    return row(target, "<= %g x" % limit, "%.1f ms against %.1f: %.2f x" % (ours, theirs, ours / theirs),
               ours <= limit * theirs, note or what)


def report(path):
    with open(path) as f:
        r = json.load(f)
    load = r.get("load", {})
    lines = ["load of the machine: %s at the start, %s at the end (%s cores)" %
             (load.get("start", "?"), load.get("end", "?"), os.cpu_count()), "",
             "| target | wanted | measured (median) | | note |", "|---|---|---|---|---|"]
    lists = r.get("lists", {})
    for n, limit in (("300", 0.5), ("30000", 0.3), ("100000", 0.3), ("1000000", 0.3)):
        if n not in lists:
            continue
        f = lists[n]
        m, x = med(f["mivo"]["ms"]), med(f["nnn"]["ms"])
        lines.append(row("first frame, %s files, against nnn" % n, "<= %g x" % limit,
                         "%.2f ms against %.2f: %.2f x" % (m, x, m / x), m <= limit * x,
                         "all %s listed: %s" % (n, "yes" if f["mivo"]["count_shown"] else "NO")))
    if "10000" in lists:
        f = lists["10000"]
        m, x = med(f["mivo"]["frame_key_ms"]), med(f["nnn"]["ms"])
        lines.append(row("first frame and first key (End), 10000 files, against nnn's first frame", "<= 0.5 x",
                         "%.2f ms against %.2f: %.2f x" % (m, x, m / x), m <= 0.5 * x, "the key sent at the frame"))
    for n in sorted(lists, key=int):
        f = lists[n]
        k, kn = med(f["mivo"]["key_ms"]), med(f["nnn"]["key_ms"])
        lines.append(row("first key (End) after the first frame, %s files" % n, "<= 16 ms",
                         "%.2f ms (nnn %.2f)" % (k, kn), k <= 16, "End to the last name shown"))
    for n in sorted(lists, key=int):
        f = lists[n]
        m, x = med(f["mivo"]["vm_hwm_kib"]), med(f["nnn"]["vm_hwm_kib"])
        lines.append(row("VmHWM, %s files, against nnn" % n, "<= 0.8 x", "%d KiB against %d: %.2f x" % (m, x, m / x),
                         m <= 0.8 * x, "after the first frame and End"))
    for n, a in r.get("adds", {}).items():
        limit = 1.3 if int(n) >= 3000 else 1.5
        lines.append(ratio_row("add of %s file%s: PKARC against `arc a %s`" %
                               (n, "" if n == "1" else "s", "'*.txt'" if n != "1" else "t00001.txt"),
                               limit, med(a["pkarc_ms"]), med(a["arc_ms"]), "the tools'"))
    if "delete_one" in r:
        x = r["delete_one"]
        lines.append(ratio_row("PKARC -D of one member of 65,000 against `arc d`", 1.5, med(x["pkarc_ms"]),
                               med(x["arc_ms"]), "the tools'"))
    if "one_member" in r:
        x = r["one_member"]
        lines.append(ratio_row("one member of a 50 MiB archive of 201: PKXARC -X against `arc x`", 1.5,
                               med(x["pkxarc_ms"]), med(x["arc_ms"]), "the tools'"))
    peers = {"delete": "rm", "copy": "cp -p", "move": "mv"}
    for name, b in r.get("batches", {}).items():
        what, n = name.split()
        lines.append(row("tagged %s of %s files against `%s`" % (what, n, peers[what]), "<= 2 x + one redraw",
                         "%.0f ms against %.0f: %.1f x" % (b["mivo_ms"], b["peer_ms"], b["mivo_ms"] / b["peer_ms"]),
                         b["mivo_ms"] <= 2 * b["peer_ms"] + 16 and b["done"],
                         "every file %s: %s" % ({"delete": "gone", "copy": "copied", "move": "moved"}[what],
                                                "yes" if b["done"] else "NO (%d left, %d there)" %
                                                (b["left"], b["there"]))))
    for k in r.get("keys", []):
        floor = max(k["floor"], 1)
        lines.append(row("bytes for %s" % k["key"], "<= 1.2 x the floor",
                         "%d bytes, floor %d (%d cells changed): %.2f x" % (k["bytes"], k["floor"], k["changed_cells"],
                                                                           k["bytes"] / floor),
                         k["bytes"] <= 1.2 * floor, "the renderer"))
    return "\n".join(lines)


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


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
        only = argv[argv.index("--only") + 1].split(",") if "--only" in argv else None
        env = environment(root)
        results = {"runs": runs, "load": {"start": loadavg()}}
        steps = (("lists", lambda: first_frame_and_memory(root, mivo, env, runs)),
                 ("adds", lambda: adds(root, tools, env, runs)),
                 ("delete_one", lambda: delete_one(root, tools, env, runs)),
                 ("one_member", lambda: one_member(root, tools, env, runs)),
                 ("batches", lambda: batches(root, mivo, env)),
                 ("keys", lambda: key_bytes(root, mivo, env)))
        for name, step in steps:
            if only is None or name in only:
                results[name] = step()
        results["load"]["end"] = loadavg()
        with open(out_path, "w") as f:
            json.dump(results, f, indent=1)
        print(report(out_path))
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
