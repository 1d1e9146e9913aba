"""The run from start to exit: banner, player number, turn prompt, reset, file-error reports."""

import os

import harness
from harness import BANNER, STATIC_FILES, TURN_PROMPT, file_error, long_file_error, unhandled

PLAYER_PROMPT = b"Enter your player number (123456789AB) ? "
TRY_AGAIN = b"\aTry again...\n"
SAY_WHAT = b"\aSay what ? "
REDO = b"\nRedo from start\n"
# After the turn entry: the step's empty line, then the empty line that ends a listing.
EMPTY_LISTING = b"\n\n"


class BannerAndPlayerNumber(harness.FarwatcherCase):
    def test_first_run_asks_until_an_answer_fits(self):
        self.static_files()
        self.write("target7.dat")
        self.write("shipxy7.dat")
        result = self.run_program(b"x\n7\n42\n")
        self.assertEqual(result.stdout,
                         BANNER + b"\n" + PLAYER_PROMPT + b"\n" + TRY_AGAIN +
                         b"\n" + PLAYER_PROMPT + b"\n" + b"\n\n" +
                         TURN_PROMPT + b"\n" + EMPTY_LISTING)
        self.assertEqual(result.status, 0)
        self.assertEqual(result.file("player.dat"), b"7\r\n")
        self.assertEqual(result.file("sight042.txt"), b"\f")
        self.assertEqual(result.file("sight042.db"), b"")

    def test_accepted_answers_and_what_is_stored(self):
        cases = [(b"7", b"7"), (b" 7 ", b"7"), (b'"7"', b"7"), (b"a", b"10"), (b"A", b"10"),
                 (b"b", b"11"), (b"B", b"11"), (b"1", b"1"), (b"9", b"9")]
        for answer, stored in cases:
            with self.subTest(answer=answer):
                self.new_directory()
                self.static_files()
                result = self.run_program(answer + b"\n")
                self.assertEqual(result.file("player.dat"), stored + b"\r\n")
                self.assertTrue(result.stdout.startswith(
                    BANNER + b"\n" + PLAYER_PROMPT + b"\n\n\n" + TURN_PROMPT))

    def test_refused_answers_bring_the_prompt_back(self):
        for answer in [b"10", b"11", b"0", b"C", b"AB", b"9A", b"", b"   ", b'"10"']:
            with self.subTest(answer=answer):
                self.new_directory()
                self.static_files()
                result = self.run_program(answer + b"\n3\n")
                expected = (BANNER + b"\n" + PLAYER_PROMPT + b"\n" + TRY_AGAIN + b"\n" +
                            PLAYER_PROMPT + b"\n\n\n" + TURN_PROMPT)
                self.assertEqual(result.stdout[:len(expected)], expected)
                self.assertEqual(result.file("player.dat"), b"3\r\n")

    def test_answer_with_a_comma_is_read_again_without_the_prompt(self):
        self.static_files()
        result = self.run_program(b"7,8\n5\n")
        self.assertTrue(result.stdout.startswith(
            BANNER + b"\n" + PLAYER_PROMPT + b"\n" + REDO + b"\n" + b"\n\n" + TURN_PROMPT))
        self.assertEqual(result.file("player.dat"), b"5\r\n")

    def test_stored_number_is_read_back_trimmed_from_the_first_line(self):
        self.static_files()
        self.write("player.dat", b" 10 \r\nmore\r\nlines\r\n")
        self.write("target10.dat")
        self.write("shipxy10.dat")
        result = self.run_program(b"42\n")
        self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n" + EMPTY_LISTING)
        self.assertEqual(result.status, 0)
        self.assertEqual(result.file("player.dat"), b" 10 \r\nmore\r\nlines\r\n")

    def test_player_file_that_is_a_directory(self):
        self.static_files()
        os.mkdir(self.path("player.dat"))
        result = self.run_program(b"42\n")
        self.assertEqual(result.stdout, BANNER + b"\n\n\a\n"
                         b"Unrecoverable error attempting to access file: PLAYER.DAT\n"
                         b"Error Code:  75    (p. 392)\n")
        self.assertEqual(result.status, 1)

    def test_empty_player_file_ends_in_the_unhandled_error_report(self):
        self.static_files()
        self.write("player.dat", b"")
        result = self.run_program(b"42\n")
        self.assertEqual(result.stdout,
                         BANNER + unhandled(b"Input past end of file", b"0002:0002"))
        self.assertEqual(result.status, 1)

    def test_player_number_that_overflows(self):
        self.static_files()
        self.write("player.dat", b"99999\r\n")
        result = self.run_program(b"42\n")
        self.assertEqual(result.stdout, BANNER + unhandled(b"Overflow", b"0001:0004"))
        self.assertEqual(result.status, 1)


class TurnPrompt(harness.FarwatcherCase):
    def test_accepted_entries(self):
        cases = [(b"42", b"042"), (b" 42 ", b"042"), (b"4 2", b"042"), (b"42abc", b"042"),
                 (b"+42", b"042"), (b"4.2E1", b"042"), (b"&H2A", b"042"), (b'"42"', b"042"),
                 (b"500", b"500"), (b"500.5", b"500"), (b"0.6", b"001"), (b"7", b"007"),
                 (b"42\r", b"042")]
        for entry, turn_text in cases:
            with self.subTest(entry=entry):
                self.new_directory()
                self.game()
                result = self.run_program(entry + b"\n")
                self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n" + EMPTY_LISTING)
                self.assertEqual(result.status, 0)
                self.assertEqual(result.file("sight%s.txt" % turn_text.decode()), b"\f")
                self.assertEqual(result.file("sight%s.db" % turn_text.decode()), b"")

    def test_refused_entries(self):
        for entry in [b"0", b"0.5", b"-3", b"501", b"500.6", b"abc", b"", b"40000", b"1E99",
                      b"1E400", b"2.5%"]:
            with self.subTest(entry=entry):
                self.new_directory()
                self.game()
                result = self.run_program(entry + b"\n9\n")
                self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n" + SAY_WHAT +
                                 b"\n" + EMPTY_LISTING)
                self.assertTrue(result.exists("sight009.db"))

    def test_entry_with_a_comma_says_redo_from_start(self):
        self.game()
        result = self.run_program(b"4,2\n42\n")
        self.assertEqual(result.stdout,
                         BANNER + TURN_PROMPT + b"\n" + REDO + b"\n" + EMPTY_LISTING)
        self.assertEqual(result.status, 0)

    def test_end_of_input_at_the_turn_prompt(self):
        self.game()
        result = self.run_program(b"")
        self.assertEqual(result.stdout,
                         BANNER + TURN_PROMPT + unhandled(b"Input past end of file", b"0001:0005"))
        self.assertEqual(result.status, 1)
        self.assertFalse(result.exists("sight001.db"))


class Reset(harness.FarwatcherCase):
    RESET_OUTPUT = BANNER + b"\n\nOld Player Number delete!\n\n"

    def test_forms_that_reset(self):
        for args in [["reset"], ["/reset"], ["  RESET  "], [" /Reset "], ["RESET"], ["/RESET"]]:
            with self.subTest(args=args):
                self.new_directory()
                self.game()
                self.write("sight001.txt", b"old")
                result = self.run_program(b"", args)
                self.assertEqual(result.stdout, self.RESET_OUTPUT)
                self.assertEqual(result.status, 0)
                self.assertFalse(result.exists("player.dat"))
                self.assertEqual(result.file("sight001.txt"), b"old")
                for name in STATIC_FILES + ("target7.dat", "shipxy7.dat"):
                    self.assertTrue(result.exists(name), name)

    def test_reset_with_no_stored_number(self):
        self.static_files()
        result = self.run_program(b"")
        result = self.run_program(b"", ["reset"])
        self.assertEqual(result.stdout, self.RESET_OUTPUT)
        self.assertEqual(result.status, 0)

    def test_reset_without_static_files(self):
        self.write("player.dat", b"7\r\n")
        result = self.run_program(b"", ["reset"])
        self.assertEqual(result.stdout, self.RESET_OUTPUT)
        self.assertFalse(result.exists("player.dat"))

    def test_forms_that_become_the_turn_directory(self):
        for args, directory in [(["RESET", "X"], b"reset x"), (["--", "-RESET"], b"-reset"),
                                (["/RESET/"], b"/reset/"), (["reset", "now"], b"reset now")]:
            with self.subTest(args=args):
                self.new_directory()
                self.game()
                result = self.run_program(b"42\n", args)
                name = (directory + b"\\target7.dat").replace(b"\\\\", b"\\")
                self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n\n" +
                                 file_error(b"UNABLE TO LOCATE PATH FOR FILE: ", name))
                self.assertEqual(result.status, 1)
                self.assertTrue(result.exists("player.dat"))


class FileErrors(harness.FarwatcherCase):
    def test_each_static_file_missing_in_turn(self):
        for index, missing in enumerate(STATIC_FILES):
            with self.subTest(missing=missing):
                self.new_directory()
                # Everything after the missing one is missing too: only the first is reported.
                self.static_files(skip=STATIC_FILES[index:])
                result = self.run_program(b"7\n42\n")
                self.assertEqual(result.stdout, BANNER + file_error(
                    b"UNABLE TO ACCESS FILE: ", missing.encode()))
                self.assertEqual(result.status, 1)
                self.assertFalse(result.exists("player.dat"), "nothing may be asked")

    def test_missing_turn_file_after_the_prompt(self):
        self.game(turn_files=False)
        self.write("target7.dat")
        self.write("sight042.db", b"old rows")
        result = self.run_program(b"42\n")
        self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n\n" +
                         file_error(b"UNABLE TO ACCESS FILE: ", b"shipxy7.dat"))
        self.assertEqual(result.status, 1)
        self.assertEqual(result.file("sight042.db"), b"old rows")
        self.assertFalse(result.exists("sight042.txt"))

    def test_missing_turn_directory(self):
        self.game(turn_files=False)
        result = self.run_program(b"42\n", ["NoSuchDir"])
        self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n\n" +
                         file_error(b"UNABLE TO LOCATE PATH FOR FILE: ", b"nosuchdir\\target7.dat"))
        self.assertEqual(result.status, 1)

    def test_turn_directory_in_other_letter_case_and_with_backslashes(self):
        self.game(turn_files=False)
        self.write("Games/Game1/target7.dat")
        self.write("Games/Game1/shipxy7.dat")
        for args in [["GAMES\\GAME1"], ["games/game1/"], ["Games\\\\Game1\\"]]:
            with self.subTest(args=args):
                result = self.run_program(b"42\n", args)
                self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n" + EMPTY_LISTING)
                self.assertEqual(result.status, 0)

    def test_long_name_starts_on_the_next_line(self):
        self.game(turn_files=False)
        directory = "d" * 50
        os.mkdir(self.path(directory))
        result = self.run_program(b"42\n", [directory])
        name = directory.encode() + b"\\target7.dat"
        self.assertEqual(len(b"UNABLE TO ACCESS FILE: ") + len(name), 85)
        self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n\n" +
                         file_error(b"UNABLE TO ACCESS FILE: \n", name))

    def test_read_only_database_file(self):
        self.game()
        self.write("sight042.db", b"old rows")
        os.chmod(self.path("sight042.db"), 0o444)
        result = self.run_program(b"42\n")
        self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n\n" +
                         long_file_error(b"sight042.db", 75))
        self.assertEqual(result.status, 1)
        self.assertEqual(result.file("sight042.db"), b"old rows")
        self.assertFalse(result.exists("sight042.txt"))

    def test_read_only_text_report(self):
        self.game()
        self.write("sight042.db", b"old rows")
        self.write("sight042.txt", b"old report")
        os.chmod(self.path("sight042.txt"), 0o444)
        result = self.run_program(b"42\n")
        self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n\n" +
                         long_file_error(b"sight042.txt", 75))
        self.assertEqual(result.status, 1)
        # The run failed: the database file that it had begun stays as it was.
        self.assertEqual(result.file("sight042.db"), b"old rows")
        self.assertEqual(result.file("sight042.txt"), b"old report")

    @harness.posix_only("Windows has drives: c: exists there, so the name reaches a missing "
                        "directory (76) instead")
    def test_drive_letter_names_a_device_this_host_lacks(self):
        self.game(turn_files=False)
        result = self.run_program(b"42\n", ["C:\\Play\\Game1"])
        self.assertEqual(result.stdout, BANNER + TURN_PROMPT + b"\n\n" +
                         long_file_error(b"c:\\play\\game1\\target7.dat", 68))


class CommandLineOptions(harness.FarwatcherCase):
    def test_help_and_version_touch_no_file(self):
        for args in [["--help"], ["-h"], ["/?"], [" --HELP "]]:
            with self.subTest(args=args):
                result = self.run_program(b"", args)
                self.assertEqual(result.status, 0)
                self.assertTrue(result.stdout.startswith(b"Usage: farwatcher"), result.stdout)
        result = self.run_program(b"", ["--version"])
        self.assertRegex(result.stdout, rb"^farwatcher \d+\.\d+\.\d+\nCopyright .*\n.*MIT.*\n$")
        self.assertEqual(os.listdir(self.directory), [])


if __name__ == "__main__":
    harness.main()
