"""The program on a real terminal (a tmux pane of 80 x 25): the screen as the user sees it, the
line editing of the prompts, the bell, names shown as code page 437 glyphs, the break key, a
note of the history where it happened among the rows, the unhandled-error report with its wait
for a key, and a terminal closed under a waiting program.

Where a screen can be derived from the program's redirected transcript it is: on a terminal the
rows must be that transcript, with the typed answers after the prompts.

With FARWATCHER_RUNNER=wine the suite runs the Windows build under wine, which gives it a console
of its own drawn on the pane, as a console window shows it on Windows. The cases are the same
where the behaviour is; those about the console's code pages are that host's only. A check that
wine's console cannot make true, whatever the program does, is skipped under wine only, with its
reason, and every skip is listed at the end of the output. Under wine the suite wants a prefix
that has been started once and one persistent wineserver, as .ci/steps/50-windows.sh prepares
them: started on demand, the server would be started from inside a test's pane.
"""

import fcntl
import os
import platform
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import harness
import game_files as gf
import tmux_session
from tmux_session import TmuxSession

PLAYER_PROMPT = "Enter your player number (123456789AB) ? "
TURN_PROMPT = harness.TURN_PROMPT.decode("ascii")
SAY_WHAT = "Say what ? "
HIT_ANY_KEY = "Hit any key to return to system"
BELL = b"\a"
# Rows 1 to 9 after the banner: row 1 empty, the four centred titles, four empty rows.
BANNER_ROWS = harness.BANNER.decode("ascii").split("\n")[:9]
# The banner leaves the cursor on row 10 and the first prompt is preceded by a line end.
FIRST_PROMPT_ROW = 11
# The clear-screen sequence, the only escape sequence the program ever sends.
CLEAR_SCREEN = b"\x1b[H\x1b[2J"

# Control bytes as code page 437 shows them (Python's codec leaves them as controls); 0 shows as
# a space. 7, 10 and 13 are left out: outside a game text they are the bell and line ends (in a
# name they show as their glyphs, see NamesOnTheScreen.HOSTILE_SHOWN).
CONTROL_GLYPHS = dict(enumerate(
    " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
    "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"))
CONTROL_GLYPHS[127] = "\u2302"
for _byte in (7, 10, 13):
    del CONTROL_GLYPHS[_byte]

# After the report is on the screen the program pauses for half a second before it takes a
# key; this margin is well past that pause even on a loaded machine.
PAST_THE_PAUSE_SECONDS = 2.0

UNDER_WINE = bool(harness.RUNNER) and os.path.basename(harness.RUNNER[0]).startswith("wine")
# The first start of wine in a prefix sets the prefix up, which takes far longer than a run.
WINE_FIRST_START_SECONDS = 300

# Under wine the terminal shows what wine's console draws, not the bytes the program writes.
WINE_DRAWS = "the terminal gets wine's drawing of its console, not the program's bytes"


def as_terminal_shows(data):
    """The characters a code page 437 screen shows for bytes that the program wrote redirected."""
    return "".join(CONTROL_GLYPHS.get(byte) or bytes([byte]).decode("cp437") for byte in data)


def rows_of(text):
    return [row.rstrip(" ") for row in text.split("\n")]


def demo_generator():
    return os.environ.get("FARWATCHER_DEMO_GAME") or os.path.join(
        os.path.dirname(harness.BINARY), "farwatcher-demo-game")


def wine_environment():
    """The pane gets a fixed environment; under wine it needs wine's variables as well. The
    pane's HOME is a scratch directory, so the prefix is named even when it is the default."""
    env = {name: value for name, value in os.environ.items() if name.startswith("WINE")}
    env.setdefault("WINEPREFIX", os.path.expanduser("~/.wine"))
    env.setdefault("WINEDEBUG", "-all")
    return env


def windows_path(path):
    """The name wine gives a host path: drive Z: is the root of the host's file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_differs(reason):
    """Skips a case that wine's console cannot pass, under wine only."""
    return unittest.skipIf(UNDER_WINE, "under wine: " + reason)


def processes_in(directory):
    """The ids of the live processes whose working directory is `directory` (one that has ended
    and waits for its parent to collect it does not count)."""
    wanted = os.path.realpath(directory)
    found = set()
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/cwd" % name) != wanted:
                continue
            with open("/proc/%s/stat" % name) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except (OSError, IndexError):
            continue
        if state != "Z":
            found.add(int(name))
    return found


# The numbers of the system calls that a sleep is made of (nanosleep, clock_nanosleep) and of
# read, by machine: what /proc/PID/syscall shows while a process waits in one.
SLEEP_SYSCALLS, READ_SYSCALLS = {"x86_64": ({35, 230}, {0}),
                                 "aarch64": ({101, 115}, {63})}.get(platform.machine(),
                                                                    (None, None))


def program_in(directory):
    """The id of the live process of the binary under test whose working directory is
    `directory`, or None."""
    binary = os.path.realpath(harness.BINARY)
    for pid in processes_in(directory):
        try:
            if os.path.realpath("/proc/%d/exe" % pid) == binary:
                return pid
        except OSError:
            continue
    return None


def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def current_syscall(pid):
    """The number of the system call that the (stopped) process waits in, or None when it
    waits in none or this process may not look."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            field = f.read().split()[0]
    except (OSError, IndexError):
        return None
    return int(field) if field.isdigit() else None


def syscalls_visible(pid):
    """Whether /proc/PID/syscall can be read (it takes the right to trace the process)."""
    try:
        with open("/proc/%d/syscall" % pid):
            return True
    except OSError:
        return False


def pending_input(tty):
    """The number of bytes typed on the terminal that no one has read yet."""
    fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
    finally:
        os.close(fd)


def wait_until(condition, what, timeout=tmux_session.WAIT_SECONDS):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise tmux_session.Timeout("waited %.0f s for %s" % (timeout, what))
        time.sleep(tmux_session.POLL_SECONDS)


def setUpModule():
    if UNDER_WINE:
        # Once, before any pane waits on it: a prefix used for the first time is set up here.
        subprocess.run([*harness.RUNNER, harness.BINARY, "--version"],
                       env={**os.environ, **wine_environment()}, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                       timeout=WINE_FIRST_START_SECONDS)


@harness.requires_tool("tmux", "the terminal tests need it (apt-get install tmux)")
@unittest.skipIf(harness.RUNNER and not UNDER_WINE,
                 "the binary runs through a runner other than wine, whose console is unknown here")
class TerminalCase(harness.FarwatcherCase):
    def demo_game(self, player=b"7"):
        subprocess.run([demo_generator(), self.directory], check=True, timeout=60)
        if player is not None:
            self.write("player.dat", player + b"\r\n")

    def start(self, *args):
        return self.start_command([*harness.RUNNER, harness.BINARY, *args])

    def start_command(self, argv):
        self.fixture = self.snapshot()
        session = TmuxSession(argv, self.directory, env=wine_environment() if UNDER_WINE else None)
        self.addCleanup(session.close)
        return session

    def skip_under_wine(self, reason):
        """Skips the rest of the check (the subTest) it is called in, under wine only."""
        if UNDER_WINE:
            self.skipTest("under wine: " + reason)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def wait_past_the_pause(self, session):
        """Waits until the pause after the report is over and the program reads its key: on
        this host until the program waits in a read; under wine, or where the program's system
        calls cannot be seen, for a margin well past the pause. Returns early if the run has
        ended."""
        program = None if UNDER_WINE or READ_SYSCALLS is None else program_in(self.directory)
        if program is None or not syscalls_visible(program):
            time.sleep(PAST_THE_PAUSE_SECONDS)
            return
        session.wait(lambda: session.has_ended() or current_syscall(program) in READ_SYSCALLS,
                     "the program to read the key after its pause")

    def assert_ends(self, session, status):
        self.assertEqual(session.wait_for_exit(), status)
        before, after = session.terminal_settings()
        self.assertEqual(after, before, "the terminal settings must be as before the run")

    def transcript(self, session):
        """All rows from the banner's first (empty) row on, scrolled-off rows included."""
        rows = session.rows(history=True)
        return rows[rows.index(BANNER_ROWS[1]) - 1:]

    def redirected_rows(self, stdin, answers=None):
        """The rows of the same run with redirected input and output, in a fresh directory
        with the files that the terminal run started with; each prompt row gets the answer
        typed at it."""
        self.new_directory()
        for name, data in self.fixture.items():
            self.write(name, data)
        result = self.run_program(stdin)
        rows = rows_of(as_terminal_shows(result.stdout))
        answers = answers or {}
        return [row + answers[row] if row in answers else row for row in rows]


class ScreenLayout(TerminalCase):
    def test_banner_and_prompts_on_a_cleared_screen(self):
        self.demo_game(player=None)
        session = self.start()
        session.wait_for_key_read(PLAYER_PROMPT)
        screen = session.screen()
        self.assertEqual(screen[:9], BANNER_ROWS)
        self.assertEqual(screen[9:], ["", PLAYER_PROMPT.rstrip()] + [""] * 14,
                         "the clear leaves nothing of what was on the screen before")
        self.assertEqual(session.cursor(), (len(PLAYER_PROMPT) + 1, FIRST_PROMPT_ROW))
        session.type("7")
        session.keys("Enter")
        row = session.wait_for_key_read(TURN_PROMPT)
        self.assertEqual(session.cursor(), (len(TURN_PROMPT) + 1, row))
        session.type("25")
        session.keys("Enter")
        self.assert_ends(session, 0)
        with self.subTest("the clear's bytes"):
            self.skip_under_wine(WINE_DRAWS)
            self.assertEqual(session.raw().count(CLEAR_SCREEN), 1)

        expected = self.redirected_rows(b"7\n25\n", {PLAYER_PROMPT.rstrip(): " 7",
                                                     TURN_PROMPT.rstrip(): " 25"})
        self.assertEqual(self.transcript(session)[:len(expected)], expected)

    def test_usage_text_fits_the_screen(self):
        # The usage text is written as one item, so a line of 80 characters or more would be
        # broken by the console's wrap at column 81, in the middle of a word.
        session = self.start("--help")
        self.assertEqual(session.wait_for_exit(), 0)
        rows = session.rows()
        # Its first row still on the screen: the whole text fits 25 rows.
        self.assertIn("Usage: farwatcher [-C DIR] [-t N] [-p P] [--map] [--] [DIRECTORY]", rows)
        self.assertTrue(any("Exit status:" in row for row in rows), rows)
        self.assertIn("Report faults to the Farwatcher developers: farwatcher@example.org", rows)
        self.assertEqual([row for row in rows if len(row) >= 80], [])


class LineEditing(TerminalCase):
    def test_backspace_at_both_prompts(self):
        # tmux sends BSpace as 127 and C-h as 8: both erase.
        self.demo_game(player=None)
        session = self.start()
        session.wait_for_key_read(PLAYER_PROMPT)
        session.keys("BSpace")  # on an empty line: nothing, the prompt stays whole
        session.type("3")
        session.wait_for_text(PLAYER_PROMPT + "3")
        self.assertEqual(session.screen()[FIRST_PROMPT_ROW - 1], PLAYER_PROMPT + "3")
        session.keys("BSpace")
        session.type("9")
        session.keys("C-h")
        session.type("7")
        session.wait_for_text(PLAYER_PROMPT + "7")
        self.assertEqual(session.screen()[FIRST_PROMPT_ROW - 1], PLAYER_PROMPT + "7")
        self.assertEqual(session.cursor(), (len(PLAYER_PROMPT) + 2, FIRST_PROMPT_ROW))
        session.keys("Enter")

        row = session.wait_for_key_read(TURN_PROMPT)
        session.type("299")
        session.keys("BSpace", "C-h")
        session.type("5")
        session.wait_for_text(TURN_PROMPT + "25")
        self.assertEqual(session.screen()[row - 1], TURN_PROMPT + "25")
        self.assertEqual(session.cursor(), (len(TURN_PROMPT) + 3, row))
        session.keys("Enter")
        self.assert_ends(session, 0)
        self.assertEqual(self.read("player.dat"), b"7\r\n")
        self.assertTrue(os.path.exists(self.path("sight025.txt")))

    def test_backspace_over_the_last_column(self):
        # The prompt and 63 characters fill the 80 columns. Erasing the 63rd right after it (the
        # cursor waits at the end of the row) or after a 64th has started the next row and been
        # erased (the cursor goes back up) must blank column 80 and type over it.
        cases = [
            ("the cursor waiting at the end of the row", "x" * 62 + "Z", ["BSpace"],
             [TURN_PROMPT + "x" * 62 + "Z", ""]),
            ("the cursor at the start of the next row", "x" * 63 + "y", ["BSpace", "BSpace"],
             [TURN_PROMPT + "x" * 63, "y"]),
        ]
        for name, typed, erase, before in cases:
            with self.subTest(name):
                self.new_directory()
                self.demo_game()
                session = self.start()
                row = session.wait_for_key_read(TURN_PROMPT)
                session.type(typed)
                session.wait(lambda: session.screen()[row - 1:row + 1] == before, repr(before))
                session.keys(*erase)
                session.type("Q")
                after = [TURN_PROMPT + "x" * 62 + "Q", ""]
                session.wait(lambda: session.screen()[row - 1:row + 1] == after, repr(after))
                # The row is full, so the line end of Enter moves down once: no empty row.
                session.keys("Enter")
                session.wait_for_key_read(SAY_WHAT)
                self.assertEqual(session.screen()[row - 1:row + 1],
                                 [TURN_PROMPT + "x" * 62 + "Q", SAY_WHAT.rstrip()])
                session.type("25")
                session.keys("Enter")
                self.assert_ends(session, 0)

    def test_bell_and_nothing_added_past_255_characters(self):
        # "25" and 253 spaces make 255 characters; the 45 nines after them must each ring the
        # bell and be dropped, or the line would not read as turn 25.
        self.demo_game()
        session = self.start()
        row = session.wait_for_key_read(TURN_PROMPT)
        bells_before = session.raw().count(BELL)
        session.type("25" + " " * 253 + "9" * 45)
        # 17 + 255 characters: three full rows and 32 characters on the fourth.
        session.wait(lambda: session.cursor() == (33, row + 3), "the cursor after 255 characters")
        self.assertEqual(session.screen()[row - 1:row + 4],
                         [TURN_PROMPT + "25", "", "", "", ""])
        session.keys("Enter")
        self.assert_ends(session, 0)
        self.assertTrue(os.path.exists(self.path("sight025.txt")))
        with self.subTest("the bells"):
            # A Windows console sounds byte 7; wine's console drops it.
            self.skip_under_wine("wine's console drops the bell, byte 7, which a Windows console "
                                 "sounds")
            self.assertEqual(session.raw().count(BELL) - bells_before, 45)


class NamesOnTheScreen(TerminalCase):
    def write_game(self):
        hulls = ["H%d" % n for n in range(1, 12)] + [b"CAF\x82 TENDER", b"\xc9\xcd\xbb BOX"]
        self.write("hullspec.dat", gf.hullspec(hulls))
        self.write("planet.nm", gf.planet_names(["Planet %d" % n for n in range(1, 501)]))
        self.write("xyplan.dat", gf.planet_coordinates({12: (1400, 1400), 87: (1600, 1600)}))
        self.write("race.nm", gf.race_names({3: "Korvan", 5: "Ostrani"}))
        self.write("player.dat", b"7\r\n")
        self.write("target7.dat", gf.targets([
            # An ESC that would clear the screen or turn on reverse video if it reached the
            # terminal, a smiley (1), a house (127), e-acute (130), box drawing (179).
            (7, 3, 9, 1500, 1500, 12, 45, b"\x01A\x1b[2J\x1b[7mB\x7f\x82C"),
            (44, 5, 6, 1600, 1600, 13, 90, b"\xb3Plain\xb3 name"),
            (45, 5, 6, 1700, 1700, 1, 90, b"Plain"),
        ]))
        self.write("shipxy7.dat", gf.positions({7: (1500, 1500, 3, 180),
                                                44: (1600, 1600, 5, 3120),
                                                45: (1700, 1700, 5, 95)}))

    def test_every_byte_of_a_name_shows_as_its_glyph(self):
        # Every byte but the bell and the two line ends, 20 to a name (0 inside a name: a name
        # that starts with it is listed as blank).
        shown = [byte for byte in range(1, 256) if byte not in (7, 10, 13)]
        shown.insert(5, 0)
        names = [bytes(shown[i:i + 20]) for i in range(0, len(shown), 20)]
        self.write("hullspec.dat", gf.hullspec(["H1"]))
        self.write("planet.nm", gf.planet_names(["Planet %d" % n for n in range(1, 501)]))
        self.write("xyplan.dat", gf.planet_coordinates({}))
        self.write("race.nm", gf.race_names({3: "Korvan"}))
        self.write("player.dat", b"7\r\n")
        ships = range(1, len(names) + 1)
        self.write("target7.dat", gf.targets([(ship, 3, 0, 1000 + ship, 1000, 1, 0, name)
                                              for ship, name in zip(ships, names)]))
        self.write("shipxy7.dat", gf.positions({ship: (1000 + ship, 1000, 3, 100)
                                                for ship in ships}))
        session = self.start()
        session.wait_for_key_read(TURN_PROMPT)
        session.type("25")
        session.keys("Enter")
        self.assert_ends(session, 0)
        expected = self.redirected_rows(b"25\n", {TURN_PROMPT.rstrip(): " 25"})
        self.assertEqual(self.transcript(session)[:len(expected)], expected)
        names_shown = [row[53:] for row in expected if row.startswith("  #")]
        self.assertEqual(names_shown, [as_terminal_shows(name).rstrip(" ") for name in names])

    def test_track_table_shows_names_as_glyphs(self):
        # --track writes its table through the same console: bytes 27, 1 and 130 show as a
        # left arrow, a smiley and e acute, and the columns after the race stay where they are.
        self.write("sight025.db", b"25,3,A\x1b[31m,1,1,0,???,5,H,0,0,N\x01\x82\r\n")
        session = self.start("--track")
        self.assert_ends(session, 0)
        rows = session.rows(history=True)
        self.assertIn("#003 A\u2190[31m      H" + " " * 33 + "N\u263a\u00e9", rows)
        self.assertIn("    25       1,1           0     ???       5kt", rows)

    # A name another player chose to act on the screen: a bell, CR LF that would split the
    # entry and forge a line, and ESC sequences that would clear the screen and set the title.
    HOSTILE_NAME = b"\aA\r\nB\x1b[2J\x1b]0;pwn\a"
    HOSTILE_SHOWN = "\u2022A\u266a\u25d9B\u2190[2J\u2190]0;pwn\u2022"

    def assert_nothing_acted(self, session):
        self.assertNotIn("\x1b", "\n".join(session.rows(escapes=True)))
        with self.subTest("no bell and no escape sequence of a name reached the terminal"):
            self.skip_under_wine(WINE_DRAWS)
            raw = session.raw()
            self.assertNotIn(BELL, raw)
            self.assertNotIn(b"\x1b]", raw)
            self.assertEqual(raw.count(b"\x1b"), raw.count(CLEAR_SCREEN) * 2, raw)

    def test_bell_and_line_ends_of_a_name_are_glyphs_in_the_listing(self):
        self.write("hullspec.dat", gf.hullspec(["H1"]))
        self.write("planet.nm", gf.planet_names(["Planet %d" % n for n in range(1, 501)]))
        self.write("xyplan.dat", gf.planet_coordinates({}))
        self.write("race.nm", gf.race_names({3: "Korvan"}))
        self.write("player.dat", b"7\r\n")
        self.write("target7.dat", gf.targets([(201, 3, 1, 1500, 1500, 1, 0, self.HOSTILE_NAME),
                                              (202, 3, 1, 1600, 1600, 1, 0, b"Plain")]))
        self.write("shipxy7.dat", gf.positions({201: (1500, 1500, 3, 100),
                                                202: (1600, 1600, 3, 100)}))
        session = self.start()
        row = session.wait_for_key_read(TURN_PROMPT)
        session.type("25")
        session.keys("Enter")
        self.assert_ends(session, 0)
        entries = session.screen()[row + 1:row + 7]
        # Each entry keeps its three rows: the name is one row, each byte one column.
        self.assertEqual(entries[0], "  #201 Korvan      H1".ljust(53) + self.HOSTILE_SHOWN)
        self.assertTrue(entries[1].startswith("       1500,1500   warp: 1"), entries)
        self.assertEqual(entries[2], "")
        self.assertEqual(entries[3], "  #202 Korvan      H1".ljust(53) + "Plain")
        self.assertEqual(session.screen()[:9], BANNER_ROWS)
        self.assert_nothing_acted(session)

    def test_bell_and_line_ends_of_a_name_are_glyphs_in_the_track_table(self):
        self.write("sight025.db", b'25,201,Korvan,1,1,0,???,5,H1,0,0,"' + self.HOSTILE_NAME +
                   b'"\r\n25,202,Korvan,2,2,0,???,5,H1,0,0,Plain\r\n')
        session = self.start("--track")
        self.assert_ends(session, 0)
        rows = session.rows(history=True)
        at = rows.index("#201 Korvan      H1" + " " * 32 + self.HOSTILE_SHOWN)
        self.assertEqual(rows[at + 1:at + 4],
                         ["    25       1,1           0     ???       5kt", "",
                          "#202 Korvan      H1" + " " * 32 + "Plain"])
        self.assert_nothing_acted(session)
    def test_inbound_table_shows_names_as_glyphs(self):
        # --inbound writes its table through the console as --track does: the escape byte and
        # bytes 1 and 130 of the race, the hull and the planet's name show as glyphs, and the
        # columns stay where the bytes put them.
        self.write("planet.nm", gf.planet_names(["Ash\x82fall"]))
        self.write("xyplan.dat", gf.planet_coordinates({1: (1000, 1000)}))
        self.write("sight025.db", b"25,3,A\x1b[31m,1000,1100,9,180,5,H\x01,0,1,N\r\n")
        session = self.start("--inbound")
        self.assert_ends(session, 0)
        rows = session.rows(history=True)
        self.assertIn("Planet 001 Ash\u00e9fall at 1000,1000", rows)
        self.assertIn("  #003 A\u2190[31m H\u263a    5kt    9    100.0     2 new", rows)

    def test_control_and_high_bytes_are_code_page_437_glyphs(self):
        self.write_game()
        session = self.start()
        row = session.wait_for_key_read(TURN_PROMPT)
        session.type("25")
        session.keys("Enter")
        self.assert_ends(session, 0)

        expected = self.redirected_rows(b"25\n", {TURN_PROMPT.rstrip(): " 25"})
        self.assertEqual(self.transcript(session)[:len(expected)], expected)
        entries = session.screen()[row + 1:row + 10]
        # The name column starts at column 54 whatever bytes the hull names hold.
        self.assertEqual(entries[0], "  #007 Korvan      CAF\u00e9 TENDER".ljust(53) +
                         "\u263aA\u2190[2J\u2190[7mB\u2302\u00e9C")
        self.assertEqual(entries[1], "       1500,1500   warp: 9   hdg: 45    180kt" + " " * 8 +
                         "012 --> 087")
        self.assertEqual(entries[3], "  #044 Ostrani     \u2554\u2550\u2557 BOX".ljust(53) +
                         "\u2502Plain\u2502 name")
        self.assertEqual(entries[6], "  #045 Ostrani     H1".ljust(53) + "Plain")

        # Nothing of the names acted on the terminal: the banner was not cleared away, no
        # attribute is set anywhere, and the only escape sequence sent is the first clear.
        self.assertEqual(session.screen()[:9], BANNER_ROWS)
        self.assertNotIn("\x1b", "\n".join(session.rows(escapes=True)))
        with self.subTest("the escape sequences sent"):
            self.skip_under_wine(WINE_DRAWS)
            raw = session.raw()
            self.assertEqual(raw.count(b"\x1b"), 2, raw)
            self.assertEqual(raw.count(CLEAR_SCREEN), 1)


class BreakKey(TerminalCase):
    def test_ctrl_c_at_the_turn_prompt(self):
        self.demo_game()
        session = self.start()
        row = session.wait_for_key_read(TURN_PROMPT)
        session.type("12")
        # The echo shows that the program reads the keys itself, so Ctrl-C is one of them.
        session.wait_for_text(TURN_PROMPT + "12")
        session.keys("C-c")
        session.wait_for_key_read(HIT_ANY_KEY)
        self.assertEqual(session.screen()[row - 1:row + 4],
                         [TURN_PROMPT + "12", "*Break*", "", HIT_ANY_KEY, ""])
        self.wait_past_the_pause(session)
        session.type("q")
        self.assert_ends(session, 1)
        self.assertEqual(session.screen()[row + 2], HIT_ANY_KEY, "the key is not shown")
        self.assertEqual(sorted(os.listdir(self.directory)),
                         ["hullspec.dat", "planet.nm", "player.dat", "race.nm", "shipxy7.dat",
                          "target7.dat", "turn21", "turn22", "turn23", "turn24", "xyplan.dat"])


class NotesOnTheScreen(TerminalCase):
    def test_history_note_stands_where_it_happened(self):
        # The history of --map is read after the listing: its note comes after the banner, the
        # turn prompt with its answer and the whole listing, not before them as it would if
        # the screen's buffer were still held back while the note went to standard error.
        self.demo_game()
        os.mkdir(self.path("sight019.db"))
        session = self.start("--map")
        session.wait_for_key_read(TURN_PROMPT)
        session.type("25")
        session.keys("Enter")
        self.assert_ends(session, 0)
        note = "farwatcher: sight019.db: not read: not a regular file"
        transcript = self.transcript(session)
        self.assertIn(note, transcript)
        before = transcript[:transcript.index(note)]
        self.assertEqual(before[:9], BANNER_ROWS)
        self.assertIn(TURN_PROMPT + "25", before)

        self.new_directory()
        for name, data in self.fixture.items():
            self.write(name, data)
        os.mkdir(self.path("sight019.db"))
        redirected = self.run_with_stderr(b"25\n", ["--map"])
        self.assertEqual(redirected.stderr, (note + "\n").encode("ascii"))
        rows = rows_of(as_terminal_shows(redirected.stdout))
        rows = [row + " 25" if row == TURN_PROMPT.rstrip() else row for row in rows]
        # The screen's rows up to the note are the whole redirected screen, the row after its
        # last line end being the note's.
        self.assertEqual(rows[-1], "")
        self.assertEqual(before, rows[:-1])


class UnhandledErrorReport(TerminalCase):
    REPORT = ["", "Input past end of file in line 0 of module FARWATCH at address 0002:0002",
              "", HIT_ANY_KEY]

    def start_with_empty_player_file(self):
        self.demo_game(player=None)
        self.write("player.dat", b"")
        session = self.start()
        row = session.wait_for_text(HIT_ANY_KEY)
        return session, row

    def test_report_waits_for_one_key(self):
        session, row = self.start_with_empty_player_file()
        self.assertEqual(session.screen()[:row], BANNER_ROWS + self.REPORT)
        session.wait(session.input_is_raw, "the key wait")
        self.wait_past_the_pause(session)
        self.assertFalse(session.has_ended(), "the run waits for a key")
        session.type("q")
        self.assert_ends(session, 1)
        self.assertEqual(session.screen()[row - 1], HIT_ANY_KEY, "the key is not shown")

    def test_key_pressed_during_the_pause_is_neither_shown_nor_taken(self):
        # Typed at once after the report, the key could still arrive after the pause on a loaded
        # machine, and then rightly end the run. So the program is stopped in its pause (its
        # sleep is its only system call between the terminal turning raw and the key's read),
        # the key is typed and seen to wait on the terminal, and the program goes on: it must
        # throw that key away and wait for the next one.
        if UNDER_WINE:
            # wine's processes cannot be stopped in the pause from here: the key is typed at
            # once, and only its not being shown is checked.
            session, row = self.start_with_empty_player_file()
            session.type("q")
            time.sleep(PAST_THE_PAUSE_SECONDS)
            self.assertEqual(session.screen()[row - 1], HIT_ANY_KEY)
            if not session.has_ended():
                session.type("z")
            self.assert_ends(session, 1)
            self.assertEqual(session.screen()[row - 1], HIT_ANY_KEY)
            return
        if SLEEP_SYSCALLS is None:
            self.skipTest("the sleep's system call numbers of %s are not known here" %
                          platform.machine())
        for attempt in range(3):
            if attempt:
                self.new_directory()
            session, row = self.start_with_empty_player_file()
            session.wait(session.input_is_raw, "the key wait")
            program = session.wait(lambda: program_in(self.directory), "the program's process")
            if not syscalls_visible(program):
                self.skipTest("/proc/PID/syscall cannot be read here: it takes the right to "
                              "trace the program")
            os.kill(program, signal.SIGSTOP)
            try:
                wait_until(lambda: process_state(program) == "T", "the program to stop")
                in_pause = current_syscall(program) in SLEEP_SYSCALLS
                if in_pause:
                    session.type("q")
                    wait_until(lambda: pending_input(session.pane_tty) > 0,
                               "the key to wait on the terminal")
            finally:
                os.kill(program, signal.SIGCONT)
            if in_pause:
                break
            session.close()
        else:
            self.skipTest("three times the program was past its pause before it could be "
                          "stopped")
        self.wait_past_the_pause(session)
        self.assertFalse(session.has_ended(), "the key typed during the pause ended the wait")
        self.assertEqual(session.screen()[row - 1], HIT_ANY_KEY, "the key is not shown")
        session.type("z")
        self.assert_ends(session, 1)
        self.assertEqual(session.screen()[row - 1], HIT_ANY_KEY)


@unittest.skipUnless(os.path.isdir("/proc/self"), "the processes are found through /proc")
class ClosedTerminal(TerminalCase):
    def test_no_process_is_left_behind(self):
        # The window closed while the program waits for a line or for the report's key: the
        # program and everything it started (under wine, its console) must end.
        cases = [("at the turn prompt", b"7\r\n", TURN_PROMPT),
                 ("in the key wait of the report", b"", HIT_ANY_KEY)]
        for name, player, text in cases:
            with self.subTest(name):
                self.new_directory()
                self.demo_game(player=None)
                self.write("player.dat", player)
                session = self.start()
                session.wait_for_key_read(text)
                running = processes_in(self.directory)
                self.assertFalse(session.has_ended())
                self.assertTrue(running, "the run's processes are found by their directory")
                session.close_terminal()
                wait_until(lambda: not processes_in(self.directory) & running,
                           "the processes of the run to end")


@unittest.skipUnless(UNDER_WINE, "console code pages are a Windows console's (the suite runs "
                     "the Windows build with FARWATCHER_RUNNER=wine)")
class ConsoleCodePages(TerminalCase):
    """The program runs in a console that cmd has set to code page 850; while it runs a typed
    cent sign arrives as the code page 437 byte 155 and is echoed as a cent sign (in 850 it would
    be byte 189, shown as a box-drawing corner). Afterwards cmd reads the console's input code
    page (chcp) and shows a byte in its output code page (find writes the file's bytes as they
    are): both must be 850 again."""

    CENT = "\u00a2"
    MARK = b"output code page: \x9b\r\n"  # 155: a cent sign in 437, o-slash in 850

    def start_in_console_shell(self):
        scratch = tempfile.mkdtemp(prefix="farwatcher-cmd-")
        self.addCleanup(shutil.rmtree, scratch, True)
        mark = os.path.join(scratch, "mark.txt")
        with open(mark, "wb") as f:
            f.write(self.MARK)
        self.codepage = os.path.join(scratch, "codepage.txt")
        batch = os.path.join(scratch, "run.bat")
        with open(batch, "w", newline="\r\n") as f:
            f.write("\n".join([
                "@echo off",
                "chcp 850 >nul",
                '"%s"' % windows_path(harness.BINARY),
                "set status=%ERRORLEVEL%",
                'chcp >"%s"' % windows_path(self.codepage),
                'find "output code page" "%s"' % windows_path(mark),
                "exit %status%",
                ""]))
        return self.start_command([*harness.RUNNER, "cmd", "/c", windows_path(batch)])

    def type_a_cent_sign(self, session, prompt):
        session.type(self.CENT)
        session.wait_for_text(prompt + self.CENT)
        session.keys("BSpace")
        session.wait(lambda: prompt.rstrip() in session.rows(), "the cent sign erased")

    def assert_code_pages_put_back(self, session, status):
        self.assertEqual(session.wait_for_exit(), status)
        with open(self.codepage) as f:
            self.assertEqual(f.read().strip(), "Active code page: 850", "the input code page")
        self.assertIn("output code page: \u00f8", session.rows(), "the output code page")

    def test_put_back_when_the_run_ends(self):
        self.demo_game()
        session = self.start_in_console_shell()
        session.wait_for_key_read(TURN_PROMPT)
        self.type_a_cent_sign(session, TURN_PROMPT)
        session.type("25")
        session.keys("Enter")
        self.assert_code_pages_put_back(session, 0)
        self.assertTrue(os.path.exists(self.path("sight025.txt")))

    # A Windows console gives Ctrl-C to a program that reads keys raw as a key, and cmd waits
    # for the program. wine's console sends it to every process in it as a signal (the program
    # takes it as the key), and wine's cmd ends on it, so nothing is left to read the code
    # pages once the program has ended.
    @wine_differs("its cmd ends on Ctrl-C, so no process is left in the console to read the "
                  "code pages after the program")
    def test_put_back_after_ctrl_c(self):
        self.demo_game()
        session = self.start_in_console_shell()
        session.wait_for_key_read(TURN_PROMPT)
        self.type_a_cent_sign(session, TURN_PROMPT)
        session.type("12")
        session.wait_for_text(TURN_PROMPT + "12")
        session.keys("C-c")
        session.wait_for_text(HIT_ANY_KEY)
        self.wait_past_the_pause(session)
        session.type("q")
        self.assert_code_pages_put_back(session, 1)


if __name__ == "__main__":
    harness.main()
