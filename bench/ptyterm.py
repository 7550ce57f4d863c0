"""A small terminal for measuring full-screen programs: a pseudo-terminal of a
fixed size, a timestamp on every chunk the program writes, and just enough of
an xterm to know what the screen shows after each chunk.

The emulator is fed only while the program is quiet, so its own cost never
delays the timestamps of the chunks that are still arriving.
"""

import codecs
import fcntl
import os
import select
import signal
import struct
import termios
import time

# DEC special graphics, as ncurses draws lines with ESC ( 0 on some terminals.
DEC_GRAPHICS = dict(zip("`afgjklmnopqrstuvwxyz{|}~",
                        "◆▒°±┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£·"))


class Screen:
    """The characters of an xterm screen (attributes are not kept)."""

    def __init__(self, rows, cols, reply=None):
        self.rows, self.cols = rows, cols
        self.reply = reply or (lambda data: None)
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.main = self._blank_grid()
        self.alt = self._blank_grid()
        self.grid = self.main
        self.y = self.x = 0
        self.saved = (0, 0)
        self.top, self.bottom = 0, rows - 1
        self.wrap_pending = False
        self.autowrap = True
        self.g0_graphics = False
        self.last_char = " "
        self.app_cursor = False  # DECCKM: arrows are sent as ESC O x
        self.state = "ground"
        self.seq = ""
        self.unknown = {}

    def _blank_grid(self):
        return [[" "] * self.cols for _ in range(self.rows)]

    # ------------------------------------------------------------ reading
    def text(self):
        return "\n".join("".join(r) for r in self.grid)

    def row(self, r):
        return "".join(self.grid[r])

    # ------------------------------------------------------------ editing
    def _scroll_up(self, n, top=None, bottom=None):
        top = self.top if top is None else top
        bottom = self.bottom if bottom is None else bottom
        n = min(n, bottom - top + 1)
        for _ in range(n):
            del self.grid[top]
            self.grid.insert(bottom, [" "] * self.cols)

    def _scroll_down(self, n, top=None, bottom=None):
        top = self.top if top is None else top
        bottom = self.bottom if bottom is None else bottom
        n = min(n, bottom - top + 1)
        for _ in range(n):
            del self.grid[bottom]
            self.grid.insert(top, [" "] * self.cols)

    def _linefeed(self):
        if self.y == self.bottom:
            self._scroll_up(1)
        elif self.y < self.rows - 1:
            self.y += 1

    def _put(self, c):
        if self.wrap_pending:
            self.x = 0
            self._linefeed()
            self.wrap_pending = False
        if self.g0_graphics:
            c = DEC_GRAPHICS.get(c, c)
        self.grid[self.y][self.x] = c
        self.last_char = c
        if self.x == self.cols - 1:
            self.wrap_pending = self.autowrap
        else:
            self.x += 1

    def _goto(self, y, x):
        self.y = max(0, min(self.rows - 1, y))
        self.x = max(0, min(self.cols - 1, x))
        self.wrap_pending = False

    def _erase(self, y, x0, x1):
        row = self.grid[y]
        for x in range(max(0, x0), min(self.cols, x1)):
            row[x] = " "

    # ------------------------------------------------------------ parsing
    def feed(self, data):
        for c in self.decoder.decode(data):
            self._char(c)

    def _char(self, c):
        st = self.state
        if st == "ground":
            if c == "\x1b":
                self.state, self.seq = "esc", ""
            elif c >= " " and c != "\x7f":
                self._put(c)
            elif c == "\r":
                self.x, self.wrap_pending = 0, False
            elif c in "\n\x0b\x0c":
                self.wrap_pending = False
                self._linefeed()
            elif c == "\b":
                self._goto(self.y, self.x - 1)
            elif c == "\t":
                self._goto(self.y, (self.x // 8 + 1) * 8)
        elif st == "esc":
            self._esc(c)
        elif st == "csi":
            if "\x40" <= c <= "\x7e":
                self.state = "ground"
                self._csi(self.seq, c)
            elif c == "\x1b":
                self.state, self.seq = "esc", ""
            else:
                self.seq += c
        elif st == "charset":
            if self.seq == "(":
                self.g0_graphics = c == "0"
            self.state = "ground"
        elif st == "string":  # OSC, DCS and the like: up to BEL or ST
            if c == "\x07":
                self.state = "ground"
            elif c == "\x1b":
                self.state = "string_esc"
        elif st == "string_esc":
            self.state = "ground" if c == "\\" else "string"
        elif st == "skip1":
            self.state = "ground"

    def _esc(self, c):
        self.state = "ground"
        if c == "[":
            self.state, self.seq = "csi", ""
        elif c in "]PX^_":
            self.state = "string"
        elif c in "()*+":
            self.state, self.seq = "charset", c
        elif c in "#% ":
            self.state = "skip1"
        elif c == "7":
            self.saved = (self.y, self.x)
        elif c == "8":
            self._goto(*self.saved)
        elif c == "M":
            if self.y == self.top:
                self._scroll_down(1)
            elif self.y > 0:
                self.y -= 1
        elif c == "D":
            self._linefeed()
        elif c == "E":
            self.x = 0
            self._linefeed()
        elif c == "c":
            self.__init__(self.rows, self.cols, self.reply)

    def _csi(self, seq, final):
        private = seq[:1] if seq[:1] in "?>=<" else ""
        body = seq[len(private):]
        if any(ch in body for ch in " !\"#$%&'()*+,-./"):  # intermediates
            self._note("CSI " + seq + final)
            return
        try:
            params = [int(p) if p else 0 for p in body.split(";")] if body else []
        except ValueError:
            self._note("CSI " + seq + final)
            return
        p0 = params[0] if params else 0
        n = max(1, p0)
        if private == "?":
            if final in "hl":
                on = final == "h"
                for p in params:
                    if p == 1:
                        self.app_cursor = on
                    elif p == 7:
                        self.autowrap = on
                    elif p in (47, 1047, 1049):
                        if p == 1049 and on:
                            self.saved = (self.y, self.x)
                        self.grid = self.alt if on else self.main
                        if on and p != 47:
                            self.alt[:] = self._blank_grid()
                        if p == 1049 and not on:
                            self._goto(*self.saved)
            return
        if private == ">":
            if final == "c":
                self.reply(b"\x1b[>41;330;0c")
            return
        if private:
            return
        if final == "A":
            self._goto(max(self.top if self.y >= self.top else 0, self.y - n), self.x)
        elif final in "Be":
            self._goto(min(self.bottom if self.y <= self.bottom else self.rows - 1, self.y + n), self.x)
        elif final in "Ca":
            self._goto(self.y, self.x + n)
        elif final == "D":
            self._goto(self.y, self.x - n)
        elif final == "E":
            self._goto(self.y + n, 0)
        elif final == "F":
            self._goto(self.y - n, 0)
        elif final in "G`":
            self._goto(self.y, n - 1)
        elif final in "Hf":
            row = params[0] if params else 1
            col = params[1] if len(params) > 1 else 1
            self._goto(max(1, row) - 1, max(1, col) - 1)
        elif final == "d":
            self._goto(n - 1, self.x)
        elif final == "J":
            if p0 == 0:
                self._erase(self.y, self.x, self.cols)
                for y in range(self.y + 1, self.rows):
                    self._erase(y, 0, self.cols)
            elif p0 == 1:
                self._erase(self.y, 0, self.x + 1)
                for y in range(0, self.y):
                    self._erase(y, 0, self.cols)
            else:
                for y in range(self.rows):
                    self._erase(y, 0, self.cols)
        elif final == "K":
            if p0 == 0:
                self._erase(self.y, self.x, self.cols)
            elif p0 == 1:
                self._erase(self.y, 0, self.x + 1)
            else:
                self._erase(self.y, 0, self.cols)
        elif final == "X":
            self._erase(self.y, self.x, self.x + n)
        elif final == "L":
            if self.top <= self.y <= self.bottom:
                self._scroll_down(n, self.y, self.bottom)
        elif final == "M":
            if self.top <= self.y <= self.bottom:
                self._scroll_up(n, self.y, self.bottom)
        elif final == "@":
            row = self.grid[self.y]
            for _ in range(min(n, self.cols - self.x)):
                row.insert(self.x, " ")
                row.pop()
        elif final == "P":
            row = self.grid[self.y]
            for _ in range(min(n, self.cols - self.x)):
                del row[self.x]
                row.append(" ")
        elif final == "S":
            self._scroll_up(n)
        elif final == "T" and len(params) <= 1:
            self._scroll_down(n)
        elif final == "b":
            for _ in range(p0 if params else 1):
                self._put(self.last_char)
        elif final == "r":
            top = (params[0] if params and params[0] else 1) - 1
            bottom = (params[1] if len(params) > 1 and params[1] else self.rows) - 1
            if top < bottom:
                self.top, self.bottom = top, min(bottom, self.rows - 1)
                self._goto(0, 0)
        elif final == "s":
            self.saved = (self.y, self.x)
        elif final == "u":
            self._goto(*self.saved)
        elif final == "n":
            if p0 == 6:
                self.reply(b"\x1b[%d;%dR" % (self.y + 1, self.x + 1))
            elif p0 == 5:
                self.reply(b"\x1b[0n")
        elif final == "c":
            self.reply(b"\x1b[?62;22c")
        elif final in "mhltq":
            pass
        else:
            self._note("CSI " + seq + final)

    def _note(self, what):
        self.unknown[what] = self.unknown.get(what, 0) + 1


class Session:
    """One program on an 80 x 25 pseudo-terminal."""

    def __init__(self, argv, cwd, env, rows=25, cols=80):
        self.rows, self.cols = rows, cols
        self.screen = Screen(rows, cols, reply=self._reply)
        self.chunks = []  # (seconds since spawn, bytes)
        self.fed = 0      # chunks given to the screen
        self.exit_status = None
        self.exit_time = None  # seconds since spawn, when reaped
        self.max_rss_kib = None  # from wait4, for programs that end alone
        master, slave = os.openpty()
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        tty = os.ttyname(slave)
        os.close(slave)
        # posix_spawn (vfork) costs far less than forking this interpreter;
        # the new session opens the terminal as its controlling one.
        actions = [(os.POSIX_SPAWN_OPEN, 0, tty, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2),
                   (os.POSIX_SPAWN_CLOSE, master)]
        here = os.getcwd()
        os.chdir(cwd)
        try:
            self.t0 = time.perf_counter()
            pid = os.posix_spawnp(argv[0], argv, env, file_actions=actions, setsid=True)
        finally:
            os.chdir(here)
        fd = master
        self.pid, self.fd = pid, fd

    def _reply(self, data):
        os.write(self.fd, data)

    def send(self, data):
        os.write(self.fd, data)

    def total_bytes(self):
        return sum(len(c) for _, c in self.chunks)

    def _read_some(self, timeout):
        """Reads what is there within timeout; False when nothing came."""
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # EIO: the program has ended
            data = b""
        if not data:
            self._reap(block=True)
            raise EOFError
        self.chunks.append((time.perf_counter() - self.t0, data))
        return True

    def _feed_pending(self, until=None):
        """Feeds the chunks not yet seen; returns the time of the first chunk
        after which until(screen) holds, or None."""
        hit = None
        while self.fed < len(self.chunks):
            t, data = self.chunks[self.fed]
            self.fed += 1
            self.screen.feed(data)
            if hit is None and until is not None and until(self.screen):
                hit = t
        return hit

    def wait_for(self, until, timeout=10.0, quiet=0.004):
        """Reads until the screen satisfies until; returns the time (seconds
        since spawn) of the chunk that made it so, or None on timeout or end."""
        deadline = time.perf_counter() + timeout
        if until(self.screen):
            return self.chunks[self.fed - 1][0] if self.fed else 0.0
        while time.perf_counter() < deadline:
            try:
                got = self._read_some(quiet)
            except EOFError:
                return self._feed_pending(until)
            if not got:
                hit = self._feed_pending(until)
                if hit is not None:
                    return hit
        return None

    def settle(self, quiet=0.15, timeout=5.0):
        """Reads until the program has been quiet for quiet seconds."""
        deadline = time.perf_counter() + timeout
        try:
            while time.perf_counter() < deadline and self._read_some(quiet):
                pass
        except EOFError:
            pass
        self._feed_pending()

    def wait_exit(self, timeout=10.0):
        deadline = time.perf_counter() + timeout
        try:
            # To the end of the output, which may outlast the program itself.
            while time.perf_counter() < deadline:
                self._read_some(0.05)
        except EOFError:
            pass
        self._reap()
        self._feed_pending()
        return self.exit_status

    def vm_hwm_kib(self):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return None

    def _reap(self, block=False):
        if self.exit_status is not None:
            return True
        try:
            pid, status, usage = os.wait4(self.pid, 0 if block else os.WNOHANG)
        except ChildProcessError:
            self.exit_status = -1
            return True
        if pid == 0:
            return False
        self.exit_time = time.perf_counter() - self.t0
        self.max_rss_kib = usage.ru_maxrss
        self.exit_status = os.waitstatus_to_exitcode(status)
        return True

    def close(self, quit_keys=None, timeout=2.0):
        """Asks the program to quit, then insists."""
        if self.exit_status is None and quit_keys:
            try:
                self.send(quit_keys)
            except OSError:
                pass
            self.wait_exit(timeout)
        for sig in (signal.SIGTERM, signal.SIGKILL):
            if self.exit_status is not None:
                break
            try:
                os.kill(self.pid, sig)
            except ProcessLookupError:
                pass
            self.wait_exit(timeout)
        os.close(self.fd)
