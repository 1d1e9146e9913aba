"""Runs a program on a real terminal: a detached tmux session of its own, driven by send-keys.

Each session has its own tmux server (its own socket in a scratch directory), a fixed pane size,
no status line, and a known environment (TERM, a UTF-8 locale). The program is started by a
small shell script in the pane that records the terminal settings (`stty -g`) before and after
the program and the program's exit status. The raw bytes the program writes to the terminal are
copied into a file by `pipe-pane`, set up before the program starts, so that bytes that leave
no trace on the screen (the bell, escape sequences) can be checked as well.

A program that runs on a console of its own inside the pane (a Windows program under wine) does
not set the terminal's modes itself: the console puts the terminal in raw mode once the program
first asks for input and keeps it so until the program ends, queueing what is typed.

Every wait polls with a deadline; nothing relies on a fixed sleep.
"""

import os
import shlex
import shutil
import subprocess
import tempfile
import termios
import time

WAIT_SECONDS = 20.0  # generous: CI may be a loaded two-core machine
POLL_SECONDS = 0.05

# The script in the pane. It waits for the test to set up the raw-output pipe (the file "go"),
# puts something on the screen for the clear to remove, then runs the program between the two
# `stty -g`, and then keeps the pane open, so that nothing tmux writes into a finished pane
# moves the screen. Both waits are bounded, so a broken test cannot leave a pane behind.
RUNNER = """\
n=0
while [ ! -e "$FW_DIR/go" ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done
# Ctrl-C must not end this script when the terminal turns it into SIGINT for the whole pane
# (wine's console leaves the terminal's signal keys on). The trap only keeps the script; the
# program gets the default action, as exec resets a caught signal.
trap : INT
stty -g > "$FW_DIR/stty.before"
echo 'left over from before the run'
"$@"
status=$?
echo "$status" > "$FW_DIR/status.tmp" && mv "$FW_DIR/status.tmp" "$FW_DIR/status"
stty -g > "$FW_DIR/stty.after"
touch "$FW_DIR/done"
# The pane stays as the program left it until the session is killed (at most five minutes).
n=0
while [ $n -lt 6000 ]; do sleep 0.05; n=$((n+1)); done
exit "$status"
"""

CONFIG = """\
set -g default-terminal screen
set -g status off
set -g remain-on-exit on
set -g history-limit 10000
set -g default-size {width}x{height}
"""


class Timeout(AssertionError):
    pass


class TmuxSession:
    """One program on one terminal. Use as a context manager; the server is killed at exit."""

    def __init__(self, argv, cwd, width=80, height=25, env=None):
        """`env`: variables added to the pane's known environment (wine's, for instance)."""
        self.width = width
        self.height = height
        self.control = tempfile.mkdtemp(prefix="fw-tmux-")
        self.socket = os.path.join(self.control, "socket")
        self.config = os.path.join(self.control, "tmux.conf")
        with open(self.config, "w") as f:
            f.write(CONFIG.format(width=width, height=height))
        runner = os.path.join(self.control, "runner.sh")
        with open(runner, "w") as f:
            f.write(RUNNER)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            # tmux runs the pane's command with this shell; without it, with the user's login
            # shell, which for a user such as nobody is nologin.
            "SHELL": "/bin/sh",
            "HOME": self.control,
            "TERM": "xterm-256color",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "FW_DIR": self.control,
            **(env or {}),
        }
        command = " ".join(shlex.quote(part) for part in ["sh", runner, *argv])
        self.tmux("new-session", "-d", "-s", "fw", "-x", str(width), "-y", str(height),
                  "-c", cwd, command)
        self.target = "fw:0.0"
        raw = os.path.join(self.control, "raw")
        open(raw, "wb").close()
        self.raw_path = raw
        self.tmux("pipe-pane", "-t", self.target, "cat >> " + shlex.quote(raw))
        open(os.path.join(self.control, "go"), "w").close()
        self.pane_tty = self.tmux("display-message", "-p", "-t", self.target,
                                  "#{pane_tty}").strip()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close_terminal(self):
        """Closes the pane's window, as a user closes a terminal window: the terminal hangs up
        under whatever runs in it."""
        self.tmux("kill-window", "-t", "fw:0")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        shutil.rmtree(self.control, ignore_errors=True)

    def tmux(self, *args):
        completed = subprocess.run(["tmux", "-u", "-S", self.socket, "-f", self.config, *args],
                                   env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   timeout=30)
        if completed.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), completed.stderr.decode(
                "utf-8", "replace")))
        return completed.stdout.decode("utf-8")

    # Typing.

    def keys(self, *names):
        """Key names as tmux knows them: Enter, BSpace, C-c, C-h ..."""
        self.tmux("send-keys", "-t", self.target, *names)

    def type(self, text):
        """Literal text, each character as typed."""
        self.tmux("send-keys", "-t", self.target, "-l", text)

    # Reading the terminal.

    def rows(self, history=False, escapes=False):
        """The rows of the pane, top to bottom, trailing spaces kept; with history, the rows
        that have scrolled off come first."""
        args = ["capture-pane", "-p", "-N", "-t", self.target]
        if history:
            args += ["-S", "-"]
        if escapes:
            args.append("-e")
        rows = self.tmux(*args).split("\n")
        if rows and rows[-1] == "":
            rows.pop()
        return [row.rstrip(" ") for row in rows]

    def screen(self):
        rows = self.rows()
        return rows + [""] * (self.height - len(rows))

    def cursor(self):
        """(column, row), both counted from 1."""
        x, y = self.tmux("display-message", "-p", "-t", self.target,
                         "#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def raw(self):
        with open(self.raw_path, "rb") as f:
            return f.read()

    def input_is_raw(self):
        """True while the program reads keys one by one (the terminal is not canonical)."""
        fd = os.open(self.pane_tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return not termios.tcgetattr(fd)[3] & termios.ICANON
        finally:
            os.close(fd)

    # Waiting.

    def wait(self, condition, what, timeout=WAIT_SECONDS):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Timeout("waited %.0f s for %s; the screen shows:\n%s" %
                              (timeout, what, "\n".join(self.rows(history=True))))
            time.sleep(POLL_SECONDS)

    def wait_for_text(self, text, history=False):
        """Waits until some row holds the text (trailing spaces aside, as a row does not show
        them); returns that row's number, from 1."""
        needle = text.rstrip(" ")

        def found():
            for number, row in enumerate(self.rows(history=history), 1):
                if needle in row:
                    return number
            return None
        return self.wait(found, repr(text))

    def wait_for_key_read(self, text):
        """Waits for the text and then for the program to read keys raw, so that what is
        typed next reaches the program and not the terminal's own line editing. On a console of
        its own the raw terminal only says that the console takes the keys, and queues them for
        the program; only the echo of a key shows that the program reads it, so a test for which
        the moment matters (Ctrl-C) waits for an echo."""
        row = self.wait_for_text(text)
        self.wait(self.input_is_raw, "the program to read keys after " + repr(text))
        return row

    def wait_for_raw(self, condition, what):
        return self.wait(lambda: condition(self.raw()), what)

    def wait_for_exit(self):
        """Waits for the program to end; returns its exit status."""
        path = os.path.join(self.control, "done")
        self.wait(lambda: os.path.exists(path), "the program to end")
        with open(os.path.join(self.control, "status")) as f:
            return int(f.read())

    def has_ended(self):
        return os.path.exists(os.path.join(self.control, "status"))

    def terminal_settings(self):
        """The `stty -g` from before and from after the program."""
        def read(name):
            with open(os.path.join(self.control, name)) as f:
                return f.read().strip()
        return read("stty.before"), read("stty.after")
