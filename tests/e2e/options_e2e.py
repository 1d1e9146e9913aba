"""The options of the command line through the whole program, on the demo game: --turn,
--player, -C, --reset, --, --help and --version, their short forms, the usage errors and the
argument text they leave; the ids of --track; the failures of a scripted run on standard error;
the track table through a pipe.

A run with --turn or --player is held against the same run answered at the prompts: its screen
is that run's screen without the prompts it skipped, and it leaves the same files (player.dat
aside, which --player leaves alone).
"""

import os
import re
import stat
import subprocess

import harness
from harness import BANNER, HINT, TURN_PROMPT, file_error, golden, unhandled

PLAYER_DIALOGUE = b"\nEnter your player number (123456789AB) ? \n\n\n"
RESET_OUTPUT = BANNER + b"\n\nOld Player Number delete!\n\n"


def host_directory(path):
    """A directory as the program names it: the real path, or under wine the name of drive Z:."""
    path = os.path.realpath(path)
    return ("Z:" + path.replace("/", "\\")) if harness.RUNNER else path


class OptionsCase(harness.FarwatcherCase):
    def demo_game(self, turn_directory=None, player="7", stored="7"):
        """The demo game with its turn files in `turn_directory` (None: the current directory),
        named for player `player`, and `stored` in player.dat (None: no player.dat)."""
        subprocess.run([os.environ["FARWATCHER_DEMO_GAME"], self.directory], check=True)
        where = self.path(turn_directory) if turn_directory else self.directory
        os.makedirs(where, exist_ok=True)
        for kind in ("target", "shipxy"):
            os.rename(self.path(kind + "7.dat"), os.path.join(where, "%s%s.dat" % (kind, player)))
        if stored is not None:
            self.write("player.dat", stored.encode() + b"\r\n")


class OptionsThatSkipAPrompt(OptionsCase):
    # args; the turn directory and the player number of the game; what player.dat holds (None:
    # none); what is typed (None: no input at all). The turn is 25 throughout but where an
    # option names another, which the run at the prompts then types.
    CASES = [
        (["--turn", "25"], None, "7", "7", None),
        (["--turn=25"], None, "7", "7", None),
        (["--TURN=025"], None, "7", "7", None),
        (["--turn", " 25 "], None, "7", "7", None),
        (["--turn=1"], None, "7", "7", None),
        (["--turn", "500"], None, "7", "7", None),
        (["--player", "7"], None, "7", None, b"25\n"),
        (["--player=7"], None, "7", None, b"25\n"),
        (["--PLAYER=7", "--turn=25"], None, "7", None, None),
        (["--turn", "25", "--player", "7"], None, "7", "3", None),
        (["--player", "a"], None, "10", None, b"25\n"),
        (["--player=B"], None, "11", None, b"25\n"),
        (["--player", "10", "--turn", "25"], None, "10", None, None),
        (["--player=11"], None, "11", "7", b"25\n"),
        (["--player", "1"], None, "1", None, b"25\n"),
        (["--player", "9"], None, "9", None, b"25\n"),
        # With a directory, before it, after it, around it and after --.
        (["--turn", "25", "turns"], "turns", "7", "7", None),
        (["Turns", "--player=7"], "turns", "7", None, b"25\n"),
        (["my", "--turn=25", "games"], "my games", "7", "7", None),
        (["--turn", "25", "--", "-turns"], "-turns", "7", "7", None),
        (["--", "--turn"], "--turn", "7", "7", b"25\n"),
        (["--player", "7", "--", "--player", "7"], "--player 7", "7", None, b"25\n"),
        (["./-turns", "--turn=25"], "-turns", "7", "7", None),
        (["-", "--player", "7", "--turn", "25"], "-", "7", None, None),
        # The short forms.
        (["-t", "25"], None, "7", "7", None),
        (["-T", "25", "-p", "7"], None, "7", None, None),
        (["-p", "B", "-t", "025", "turns"], "turns", "11", None, None),
        (["-C", ".", "-t", "25"], None, "7", "7", None),
    ]

    def turn_of(self, args):
        for index, word in enumerate(args):
            if word == "--":
                break
            if word.lower().startswith("--turn="):
                return int(word.split("=", 1)[1])
            if word.lower() in ("--turn", "-t"):
                return int(args[index + 1])
        return None

    def test_each_option_as_if_typed_at_its_prompt(self):
        for args, directory, player, stored, typed in self.CASES:
            with self.subTest(args=args):
                given_turn = self.turn_of(args)
                turn = given_turn or 25
                # The same game answered at the prompts, the player number stored.
                self.new_directory()
                self.demo_game(directory, player, stored=player)
                at_prompts = self.run_program(b"%d\n" % turn,
                                              ["./" + directory] if directory else [])
                self.assertEqual(at_prompts.status, 0)
                self.assertIn(b"#0", at_prompts.stdout, "the game lists ships")
                expected_files = self.snapshot()
                del expected_files["player.dat"]

                self.new_directory()
                self.demo_game(directory, player, stored)
                result = self.run_program(typed, args)
                expected = at_prompts.stdout
                if given_turn:
                    expected = expected.replace(TURN_PROMPT + b"\n", b"", 1)
                self.assertEqual(result.stdout, expected)
                self.assertEqual(result.status, 0)
                files = self.snapshot()
                player_file = files.pop("player.dat", None)
                self.assertEqual(files, expected_files)
                if stored is None:
                    self.assertIsNone(player_file)
                else:
                    self.assertEqual(player_file, stored.encode() + b"\r\n")

    def test_script_run_with_no_input_at_all(self):
        self.demo_game(stored=None)
        result = self.run_program(None, ["--player", "7", "--turn", "25"])
        screen = golden("screen.out").replace(PLAYER_DIALOGUE, b"", 1)
        self.assertEqual(result.stdout, screen.replace(TURN_PROMPT + b"\n", b"", 1))
        self.assertEqual(result.status, 0)
        self.assertEqual(result.file("sight025.txt"), golden("sight025.txt"))
        self.assertEqual(result.file("sight025.db"), golden("sight025.db"))
        self.assertFalse(result.exists("player.dat"))

    def test_player_option_never_opens_player_file(self):
        # A player.dat that cannot be opened ends every run that reads it in a report.
        self.demo_game(stored=None)
        os.mkdir(self.path("player.dat"))
        result = self.run_program(None, ["--player=7", "--turn=25"])
        self.assertEqual(result.status, 0)
        self.assertEqual(result.file("sight025.db"), golden("sight025.db"))
        self.assertTrue(os.path.isdir(self.path("player.dat")))


class UsageErrors(OptionsCase):
    CASES = [
        (["--hepl"], b"unknown option '--hepl'; did you mean '--help'?"),
        (["--tracks"], b"unknown option '--tracks'; did you mean '--track'?"),
        (["--Plyer=7"], b"unknown option '--Plyer=7'; did you mean '--player'?"),
        (["-x"], b"unknown option '-x'"),
        (["-RESET"], b"unknown option '-RESET'; did you mean '--reset'?"),
        (["--t", "25"], b"unknown option '--t'"),
        (["--=25"], b"unknown option '--=25'"),
        (["--help=x"], b"--help takes no value"),
        (["--VERSION="], b"--version takes no value"),
        (["games", "--bogus"], b"unknown option '--bogus'"),
        (["--\x1b[2J"], b"unknown option '--\\x1B[2J'"),
        (["--turn"], b"--turn needs a number from 1 to 500"),
        (["--turn="], b"--turn needs a number from 1 to 500, not ''"),
        (["--turn", "600"], b"--turn needs a number from 1 to 500, not '600'"),
        (["--turn=0"], b"--turn needs a number from 1 to 500, not '0'"),
        (["--turn", "-3"], b"--turn needs a number from 1 to 500, not '-3'"),
        (["--turn", "+25"], b"--turn needs a number from 1 to 500, not '+25'"),
        (["--turn", "4.2E1"], b"--turn needs a number from 1 to 500, not '4.2E1'"),
        (["--turn", "&H2A"], b"--turn needs a number from 1 to 500, not '&H2A'"),
        (["--turn", "2 5"], b"--turn needs a number from 1 to 500, not '2 5'"),
        (["--turn", "99999999999999999999"],
         b"--turn needs a number from 1 to 500, not '99999999999999999999'"),
        (["--turn", "--help"], b"--turn needs a number from 1 to 500, not '--help'"),
        (["--turn", "25", "--turn=26"], b"--turn given more than once"),
        (["--player"], b"--player needs a player number from 1 to 11 (or A for 10, B for 11)"),
        (["--player", "C"], b"--player needs a player number from 1 to 11 (or A for 10, "
                            b"B for 11), not 'C'"),
        (["--player=0"], b"--player needs a player number from 1 to 11 (or A for 10, "
                         b"B for 11), not '0'"),
        (["--player", "12"], b"--player needs a player number from 1 to 11 (or A for 10, "
                             b"B for 11), not '12'"),
        (["--player", "07"], b"--player needs a player number from 1 to 11 (or A for 10, "
                             b"B for 11), not '07'"),
        (["--player", "AB"], b"--player needs a player number from 1 to 11 (or A for 10, "
                             b"B for 11), not 'AB'"),
        (["--player=7", "--player=7"], b"--player given more than once"),
        (["--player", "7", "RESET"],
         b"RESET cannot be used with --player: such a run keeps no player number"),
        (["/reset", "--player=a"],
         b"RESET cannot be used with --player: such a run keeps no player number"),
        (["--reset", "-p", "7"],
         b"--reset cannot be used with --player: such a run keeps no player number"),
        (["RESET", "--turn", "24"],
         b"RESET cannot be used with --turn: it only forgets the stored player number"),
        (["--turn", "24", "reset"],
         b"RESET cannot be used with --turn: it only forgets the stored player number"),
        (["/Reset", "--turn=3"],
         b"RESET cannot be used with --turn: it only forgets the stored player number"),
        (["--reset", "--map"],
         b"--reset cannot be used with --map: it only forgets the stored player number"),
        (["--reset", "games"], b"--reset takes no DIRECTORY, not 'games'"),
        (["-t", "600"], b"-t needs a number from 1 to 500, not '600'"),
        (["-p"], b"-p needs a player number from 1 to 11 (or A for 10, B for 11)"),
        (["-C"], b"-C needs a directory"),
        (["--directory="], b"--directory needs a directory"),
        (["--track", "44", "x"],
         b"--track needs ship ids from 1 to 500, as separate words or separated by commas, "
         b"not 'x'"),
        (["--track", "-5"],
         b"--track needs ship ids from 1 to 500, as separate words or separated by commas, "
         b"not '-5'"),
        # The first mistake is the one reported.
        (["--turn", "600", "--hepl"], b"--turn needs a number from 1 to 500, not '600'"),
        (["--hepl", "--player", "7", "reset"], b"unknown option '--hepl'; did you mean '--help'?"),
        # A directory of -C is not entered before the line is known to be right.
        (["-C", "nowhere", "--bogus"], b"unknown option '--bogus'"),
    ]

    def test_each_usage_error_changes_nothing(self):
        for args, reason in self.CASES:
            with self.subTest(args=args):
                self.new_directory()
                self.demo_game()
                self.write("sight025.txt", b"old report")
                before = self.snapshot()
                result = self.run_with_stderr(b"25\n", args)
                self.assertEqual(result.stderr, b"farwatcher: " + reason + b"\n" + HINT)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.status, 2)
                self.assertEqual(self.snapshot(), before)


class HelpAndVersion(OptionsCase):
    def test_first_of_help_and_version_wins(self):
        help_text = self.run_program(None, ["--help"]).stdout
        version_text = self.run_program(None, ["--version"]).stdout
        self.assertTrue(help_text.startswith(b"Usage: farwatcher "), help_text)
        self.assertTrue(version_text.startswith(b"farwatcher "), version_text)
        cases = [
            (["--help", "--version"], help_text),
            (["--version", "-h"], version_text),
            (["/?", "--version"], help_text),
            (["-H"], help_text),
            (["--Version", "/?"], version_text),
            (["--turn", "25", "games", "--help"], help_text),
            (["--hepl", "--help"], help_text),
            (["--turn", "600", "--version"], version_text),
            (["--player", "7", "RESET", "-h"], help_text),
            (["--help=x", "--version"], version_text),
            (["--version", "--", "--help"], version_text),
            (["-V"], version_text),
            (["-v", "-h"], version_text),
            (["-C", "nowhere", "-h"], help_text),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.new_directory()
                self.demo_game()
                before = self.snapshot()
                result = self.run_program(None, args)
                self.assertEqual(result.stdout, expected)
                self.assertEqual(result.status, 0)
                self.assertEqual(self.snapshot(), before)

    def test_version_names_the_licence(self):
        lines = self.run_program(None, ["--version"]).stdout.split(b"\n")
        self.assertRegex(lines[0], rb"^farwatcher \d+\.\d+\.\d+$")
        self.assertEqual(lines[1], b"Copyright (c) 2026 The Farwatcher developers")
        self.assertIn(b"MIT", lines[2])
        self.assertEqual(lines[3:], [b""])

    def test_help_lists_every_option_and_exit_status(self):
        text = self.run_program(None, ["--help"]).stdout
        for word in [b"--turn N", b"--player P", b"--turn=N", b"--player=P", b"--map", b"--help", b"-h",
                     b"/?", b"--version", b"-V", b"-t N", b"-p P", b"-C DIR", b"--directory=DIR",
                     b"--reset", b"--track", b"44 103", b"UTF-8", b"standard error",
                     b"RESET", b"/RESET", b"DIRECTORY", b"./-x", b"--inbound", b"12 87",
                     b"Exit status: 0", b"1 after", b"2 after",
                     b"Report faults to the Farwatcher developers: farwatcher@example.org"]:
            self.assertIn(word, text)
        self.assertIn(b"\n  --          end of the options", text)
        lines = text.split(b"\n")
        self.assertEqual(lines[-1], b"")
        self.assertLessEqual(len(lines) - 1, 24, "the usage text fits an 80 x 25 screen")
        self.assertLessEqual(max(len(line) for line in lines), 79)


class ArgumentText(OptionsCase):
    def test_words_after_the_end_of_options_are_never_options(self):
        for args, directory in [(["--", "--help"], b"--help"), (["--", "--version"], b"--version"),
                                (["--", "--hepl"], b"--hepl"), (["--", "--"], b"--"),
                                (["--", "-h", "--turn", "3"], b"-h --turn 3")]:
            with self.subTest(args=args):
                self.new_directory()
                self.demo_game()
                result = self.run_program(b"25\n", args)
                self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n\n" + file_error(
                    b"UNABLE TO LOCATE PATH FOR FILE: ", directory + b"\\target7.dat"))
                self.assertEqual(result.status, 1)

    def test_reset_forms(self):
        for args in [["RESET"], ["/Reset"], ["--reset"], ["--RESET", "-C", "."]]:
            with self.subTest(args=args):
                self.new_directory()
                self.demo_game()
                result = self.run_program(None, args)
                self.assertEqual(result.stdout, RESET_OUTPUT)
                self.assertEqual(result.status, 0)
                self.assertFalse(result.exists("player.dat"))

    def test_reset_after_the_end_of_options_is_a_directory(self):
        self.demo_game(turn_directory="reset")
        expected = self.run_program(b"25\n", ["./reset"])
        self.assertIn(b"#0", expected.stdout, "the game lists ships")
        self.new_directory()
        self.demo_game(turn_directory="reset")
        result = self.run_program(b"25\n", ["--", "reset"])
        self.assertEqual(result.stdout, expected.stdout)
        self.assertEqual(result.status, 0)
        self.assertEqual(result.file("player.dat"), b"7\r\n")

    @harness.posix_only("a Windows command line holds at most 32767 characters in all")
    def test_argument_text_longer_than_a_text_is_reported_before_the_banner(self):
        report = unhandled(b"Illegal function call", b"0001:0009")
        for args, too_long in [(["a" * 32768], True), (["a" * 20000, "b" * 12768], True),
                               (["--turn", "25", "a" * 16384, "--", "b" * 16383], True),
                               (["a" * 32767], False), (["a" * 16383, "b" * 16383], False),
                               (["--turn", "25", "a" * 32767], False),
                               (["  " + "a" * 32767], False)]:
            with self.subTest(args=[arg[:8] for arg in args]):
                self.new_directory()
                self.demo_game()
                before = self.snapshot()
                result = self.run_with_stderr(b"25\n", args)
                self.assertEqual(result.status, 1)
                # With --turn the run is scripted: the report is one line on standard error too.
                if "--turn" not in args:
                    self.assertEqual(result.stderr, b"")
                elif too_long:
                    self.assertEqual(result.stderr, b"farwatcher: a text grew longer than 32767 "
                                                    b"bytes (error 5) at address 0001:0009\n")
                else:
                    self.assertEqual(result.stderr, b"farwatcher: a text grew longer than 32767 "
                                                    b"bytes (error 5) at address 0001:0006\n")
                if too_long:
                    self.assertEqual(result.stdout, report)
                    self.assertEqual(self.snapshot(), before)
                else:
                    # Too long only once the name of a turn file is put behind it.
                    self.assertTrue(result.stdout.startswith(BANNER), result.stdout[:100])
                    self.assertTrue(result.stdout.endswith(
                        unhandled(b"Illegal function call", b"0001:0006")), result.stdout[-100:])


class DirectoryOption(OptionsCase):
    """-C DIR: the run is as the same run in DIR, and leaves nothing outside it."""

    def game_in(self, where, turn_directory=None):
        """The demo game in the subdirectory `where`, its turn files in `turn_directory` of it."""
        directory = self.path(where)
        subprocess.run([os.environ["FARWATCHER_DEMO_GAME"], directory], check=True)
        if turn_directory:
            os.makedirs(os.path.join(directory, turn_directory))
            for name in ("target7.dat", "shipxy7.dat"):
                os.rename(os.path.join(directory, name),
                          os.path.join(directory, turn_directory, name))
        with open(os.path.join(directory, "player.dat"), "wb") as f:
            f.write(b"7\r\n")
        return directory

    def run_at(self, where, stdin, args):
        saved, self.directory = self.directory, where
        try:
            return self.run_with_stderr(stdin, args)
        finally:
            self.directory = saved

    def files_under(self, where):
        return {name: data for name, data in self.snapshot().items()
                if name.startswith(where + os.sep)}

    def test_run_in_another_directory(self):
        # args after -C game; the turn directory within the game (None: the game itself).
        for args, turn_directory in [(["--turn", "25"], None), (["--turn", "25", "turns"], "turns"),
                                     (["--turn", "25", "--map"], None), ([], None)]:
            with self.subTest(args=args):
                self.new_directory()
                in_place = self.run_at(self.game_in("here", turn_directory), b"25\n", args)
                self.assertEqual(in_place.status, 0)
                self.assertIn(b"#0", in_place.stdout)
                expected = {name.replace("here", "game", 1): data
                            for name, data in self.files_under("here").items()}

                self.game_in("game", turn_directory)
                result = self.run_with_stderr(b"25\n", ["-C", "game", *args])
                self.assertEqual(result.stdout, in_place.stdout)
                self.assertEqual(result.stderr, in_place.stderr)
                self.assertEqual(result.status, 0)
                self.assertEqual(self.files_under("game"), expected)
                self.assertEqual(sorted(os.listdir(self.directory)), ["game", "here"])

    def test_track_in_another_directory(self):
        game = self.game_in("game")
        self.assertEqual(self.run_at(game, None, ["--turn", "25"]).status, 0)
        in_place = self.run_at(game, None, ["--track", "44"])
        self.assertIn(b"#044 ", in_place.stdout)
        for args in (["-C", "game", "--track", "44"], ["--track", "44", "--directory=game"],
                     ["-C", "game", "-C", ".", "--track=44"]):
            with self.subTest(args=args):
                result = self.run_with_stderr(None, args)
                self.assertEqual(result.stdout, in_place.stdout)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)

    def test_reset_hint_names_the_directory(self):
        # The number stored in game/player.dat is not the player's: the reset must be run there.
        game = self.game_in("game")
        with open(os.path.join(game, "player.dat"), "wb") as f:
            f.write(b"3\r\n")
        for args, directory in [(["-C", "game"], b"game"),
                                (["-C", ".", "--directory=game"], b". -C game")]:
            with self.subTest(args=args):
                result = self.run_with_stderr(b"25\n", args)
                self.assertEqual(result.status, 1)
                self.assertEqual(result.stderr,
                                 b"farwatcher: this directory has target7.dat; if you are player "
                                 b"7, run 'farwatcher -C " + directory + b" RESET' or use "
                                 b"--player 7\n")

    def test_directory_that_cannot_be_entered(self):
        self.game_in("game")
        for args, directory, reason in [
                (["-C", "nowhere", "--turn", "25"], b"nowhere", b"No such file or directory"),
                (["-C", "game/hullspec.dat", "RESET"], b"game/hullspec.dat", b"Not a directory"),
                (["-C", "game", "-C", "nowhere", "--track"], b"nowhere",
                 b"No such file or directory")]:
            with self.subTest(args=args):
                before = self.snapshot()
                result = self.run_with_stderr(b"25\n", args)
                line = b"farwatcher: cannot change to '" + directory + b"': "
                if harness.RUNNER:
                    # The host's own words for the reason.
                    self.assertRegex(result.stderr, b"^" + re.escape(line) + b".+\n$")
                else:
                    self.assertEqual(result.stderr, line + reason + b"\n")
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.status, 2)
                self.assertEqual(self.snapshot(), before)


class TrackIds(OptionsCase):
    def test_ids_as_separate_words_and_lists(self):
        self.demo_game()
        self.assertEqual(self.run_program(None, ["--turn", "25"]).status, 0)
        expected = self.run_program(None, ["--track", "7,44,401"]).stdout
        for ship in (b"#007 ", b"#044 ", b"#401 "):
            self.assertIn(ship, expected)
        for args in (["--track", "44", "401", "7"], ["--track", "44,401", "7"],
                     ["--track=401", "7", " 44 "], ["--track", "7", "44,401,44", "-C", "."]):
            with self.subTest(args=args):
                result = self.run_program(None, args)
                self.assertEqual(result.stdout, expected)
                self.assertEqual(result.status, 0)


class TrackThroughAPipe(OptionsCase):
    """The track table is for people: through a pipe (a pager) it is UTF-8 text in which no byte
    of a name is a control byte."""

    # Another player's name that would clear the screen, set the title and ring, with a line end
    # and the code page 437 letters of bytes 130 and 201.
    HOSTILE = b"\x1b[2J\x1b]0;pwn\x07\r\n\x82\xc9\x00"

    def test_valid_utf8_without_control_bytes(self):
        self.write("sight025.db", b'25,181,Korvan\x01,1,1,0,???,5,H\x7f,0,0,"' + self.HOSTILE +
                   b'"\r\n25,182,Korvan,2,2,0,???,5,H,0,0,Plain\r\n')
        result = self.run_program(None, ["--track"])
        self.assertEqual(result.status, 0)
        text = result.stdout.decode("utf-8")  # fails on any byte that is not UTF-8
        self.assertEqual([c for c in text if ord(c) < 32 and c != "\n"], [])
        self.assertNotIn("\x7f", text)
        # Byte 0 shows as a space, as on a terminal.
        self.assertIn("#181 Korvan\u263a     H\u2302" + " " * 32 +
                      "\u2190[2J\u2190]0;pwn\u2022\u266a\u25d9\u00e9\u2554 \n", text)
        # The table's own lines follow unbroken: the name broke no line.
        self.assertIn("\n    25       1,1           0     ???       5kt\n\n#182 ", text)


class ScriptedFailures(OptionsCase):
    """A run with --turn is a script's: every report that ends it is also one line on standard
    error. Standard output is what the same run answered at the prompt shows."""

    def read_only_report(self):
        path = self.write("sight025.txt", b"old report")
        os.chmod(path, stat.S_IREAD)

    def no_player_file(self):
        os.remove(self.path("player.dat"))

    def test_each_failure_is_one_line_on_standard_error(self):
        def missing_static_file():
            os.remove(self.path("planet.nm"))

        def turn_directory_of_player_7():
            os.makedirs(self.path("turns"))
            for kind in ("target", "shipxy"):
                os.rename(self.path(kind + "7.dat"), self.path("turns/%s7.dat" % kind))

        def player_file_a_directory():
            os.remove(self.path("player.dat"))
            os.mkdir(self.path("player.dat"))

        hint_reset = ("farwatcher: this directory has target7.dat; if you are player 7, run "
                      "'farwatcher RESET' or use --player 7\n")
        # name, what is done to the demo game (player 7), the options, what player.dat holds,
        # what is typed at the prompts of the same run without --turn, the line of the scripted
        # run ({here}: the run's directory, {sep}: the host's separator), the hint that any such
        # run writes after it.
        cases = [
            ("missing static file", missing_static_file, [], "7", b"25\n",
             "farwatcher: planet.nm: file not found in {here} (error 53)\n", ""),
            ("wrong stored player number", None, [], "3", b"25\n",
             "farwatcher: target3.dat: file not found in {here} (error 53)\n", hint_reset),
            ("wrong player number given", turn_directory_of_player_7, ["--player", "3", "turns"],
             "7", b"25\n",
             "farwatcher: target3.dat: file not found in {here}{sep}turns (error 53)\n",
             "farwatcher: this directory has target7.dat; if you are player 7, use --player 7\n"),
            ("missing turn directory", None, ["nowhere"], "7", b"25\n",
             "farwatcher: target7.dat: directory {here}{sep}nowhere not found (error 76)\n", ""),
            ("read-only output", self.read_only_report, [], "7", b"25\n",
             "farwatcher: sight025.txt: cannot be opened: it is a directory or a read-only "
             "file in {here} (error 75)\n", ""),
            ("player.dat a directory", player_file_a_directory, [], "7", b"25\n",
             "farwatcher: player.dat: cannot be opened: it is a directory or a read-only "
             "file in {here} (error 75)\n", ""),
            ("end of input", self.no_player_file, [], "7", None,
             "farwatcher: standard input ended before an answer (error 62) at address "
             "0002:0003\n", ""),
        ]
        for name, change, args, stored, typed, line, hint in cases:
            with self.subTest(name):
                runs = {}
                for scripted in (False, True):
                    self.new_directory()
                    self.demo_game(stored=stored)
                    if change:
                        change()
                    before = self.snapshot()
                    runs[scripted] = self.run_with_stderr(
                        None if scripted else typed, ["--turn", "25", *args] if scripted else args)
                    self.assertEqual(runs[scripted].status, 1)
                    self.assertEqual(self.snapshot(), before, "a failed run changes no file")
                expected = line.format(here=host_directory(self.directory),
                                       sep="\\" if harness.RUNNER else "/")
                self.assertEqual(runs[True].stderr, (expected + hint).encode())
                self.assertEqual(runs[False].stderr, hint.encode())
                self.assertEqual(runs[True].stdout,
                                 runs[False].stdout.replace(TURN_PROMPT + b"\n", b"", 1))

if __name__ == "__main__":
    harness.main()
