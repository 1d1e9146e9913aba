"""The program on a real terminal (a tmux pane of 80 x 25): the screen as the user sees it, the
line editing of the prompts, the bell, names shown as code page 437 glyphs, the break key and
the unhandled-error report with its wait for a key.

Where a screen can be derived from the program's redirected transcript it is: on a terminal the
rows must be that transcript, with the typed answers after the prompts.
"""

import os
import subprocess
import time
import unittest

import harness
import game_files as gf
import tmux_session
from tmux_session import TmuxSession

PLAYER_PROMPT = "Enter your player number (123456789AB) ? "
TURN_PROMPT = "Current Turn # ? "
SAY_WHAT = "Say what ? "
HIT_ANY_KEY = "Hit any key to return to system"
BELL = b"\a"
# Rows 1 to 9 after the banner: row 1 empty, the four centred titles, four empty rows.
BANNER_ROWS = harness.BANNER.decode("ascii").split("\n")[:9]
# The banner leaves the cursor on row 10 and the first prompt is preceded by a line end.
FIRST_PROMPT_ROW = 11
# The clear-screen sequence, the only escape sequence the program ever sends.
CLEAR_SCREEN = b"\x1b[H\x1b[2J"

# Control bytes as code page 437 shows them (Python's codec leaves them as controls).
CONTROL_GLYPHS = {1: "\u263a", 27: "\u2190", 127: "\u2302"}

# After the report is on the screen the program pauses for half a second before it takes a
# key; this margin is well past that pause even on a loaded machine.
PAST_THE_PAUSE_SECONDS = 2.0


def as_terminal_shows(data):
    """The characters a code page 437 screen shows for bytes that the program wrote redirected."""
    return "".join(CONTROL_GLYPHS.get(byte) or bytes([byte]).decode("cp437") for byte in data)


def rows_of(text):
    return [row.rstrip(" ") for row in text.split("\n")]


def demo_generator():
    return os.environ.get("FARWATCHER_DEMO_GAME") or os.path.join(
        os.path.dirname(harness.BINARY), "farwatcher-demo-game")


@unittest.skipUnless(tmux_session.tmux_available(),
                     "tmux is not installed: the terminal tests need it (apt-get install tmux)")
@unittest.skipIf(getattr(harness, "RUNNER", None),
                 "the binary runs through another host's runner: the terminal is a POSIX one")
class TerminalCase(harness.FarwatcherCase):
    def demo_game(self, player=b"7"):
        subprocess.run([demo_generator(), self.directory], check=True, timeout=60)
        if player is not None:
            self.write("player.dat", player + b"\r\n")

    def start(self, *args):
        self.fixture = {name: self.read(name) for name in os.listdir(self.directory)}
        session = TmuxSession([harness.BINARY, *args], self.directory)
        self.addCleanup(session.close)
        return session

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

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
        self.assertIn("Usage: farwatcher [--turn N] [--player P] [--] [DIRECTORY]", rows)
        self.assertTrue(any(row.startswith("Exit status:") for row in rows), rows)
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

    def test_backspace_back_over_a_full_row(self):
        # The prompt and 63 characters fill the 80 columns; the 64th starts the next row.
        # Erasing it and then one more goes back up to column 80 of the prompt's row.
        self.demo_game()
        session = self.start()
        row = session.wait_for_key_read(TURN_PROMPT)
        session.type("x" * 63 + "y")
        session.wait_for_text("y")
        self.assertEqual(session.screen()[row - 1:row + 1], [TURN_PROMPT + "x" * 63, "y"])
        session.keys("BSpace", "BSpace")
        session.type("Z")
        session.wait_for_text("x" * 62 + "Z")
        self.assertEqual(session.screen()[row - 1:row + 1], [TURN_PROMPT + "x" * 62 + "Z", ""])
        # The row is full, so the line end of Enter moves down once: no empty row follows.
        session.keys("Enter")
        session.wait_for_key_read(SAY_WHAT)
        self.assertEqual(session.screen()[row - 1:row + 1],
                         [TURN_PROMPT + "x" * 62 + "Z", SAY_WHAT.rstrip()])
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
        session.wait_for_raw(lambda raw: raw.count(BELL) - bells_before >= 45, "45 bells")
        # 17 + 255 characters: three full rows and 32 characters on the fourth.
        self.assertEqual(session.cursor(), (33, row + 3))
        self.assertEqual(session.screen()[row - 1:row + 4], [TURN_PROMPT + "25", "", "", "", ""])
        session.keys("Enter")
        self.assert_ends(session, 0)
        self.assertEqual(session.raw().count(BELL) - bells_before, 45)
        self.assertTrue(os.path.exists(self.path("sight025.txt")))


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
        raw = session.raw()
        self.assertEqual(raw.count(b"\x1b"), 2, raw)
        self.assertEqual(raw.count(CLEAR_SCREEN), 1)


class BreakKey(TerminalCase):
    def test_ctrl_c_at_the_turn_prompt(self):
        self.demo_game()
        session = self.start()
        row = session.wait_for_key_read(TURN_PROMPT)
        session.type("12")
        session.keys("C-c")
        session.wait_for_key_read(HIT_ANY_KEY)
        self.assertEqual(session.screen()[row - 1:row + 4],
                         [TURN_PROMPT + "12", "*Break*", "", HIT_ANY_KEY, ""])
        time.sleep(PAST_THE_PAUSE_SECONDS)
        session.type("q")
        self.assert_ends(session, 1)
        self.assertEqual(session.screen()[row + 2], HIT_ANY_KEY, "the key is not shown")
        self.assertEqual(sorted(os.listdir(self.directory)),
                         ["hullspec.dat", "planet.nm", "player.dat", "race.nm", "shipxy7.dat",
                          "target7.dat", "xyplan.dat"])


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
        time.sleep(PAST_THE_PAUSE_SECONDS)
        self.assertFalse(session.has_ended(), "the run waits for a key")
        session.type("q")
        self.assert_ends(session, 1)
        self.assertEqual(session.screen()[row - 1], HIT_ANY_KEY, "the key is not shown")

    def test_key_pressed_during_the_pause_is_neither_shown_nor_taken(self):
        session, row = self.start_with_empty_player_file()
        session.type("q")  # at once: within the half-second pause unless the machine is slow
        time.sleep(PAST_THE_PAUSE_SECONDS)
        self.assertEqual(session.screen()[row - 1], HIT_ANY_KEY)
        if not session.has_ended():
            session.type("z")
        self.assert_ends(session, 1)
        self.assertEqual(session.screen()[row - 1], HIT_ANY_KEY)


if __name__ == "__main__":
    harness.main()
