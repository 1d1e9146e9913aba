"""--track through the whole program: the tracks of the demo game's five turns against a golden
file, a ship that the scanners missed for two turns, ids that no file lists, no sight file at
all, sight files with rows that do not read, rows ended by CR alone, names of sight files that
reach no regular file (a FIFO, /dev/zero, a directory), a directory that cannot be searched, a
history larger than the memory the run may have, and the usage errors of the option. (The table
on a terminal is a case of terminal_e2e.py, which runs on wine's console as well.)

The demo game's turns 21 to 24 are listed first (with --player and --turn, from the
subdirectories turn21 ... turn24 that the generator writes), then turn 25 as a first run at
the prompts; each run leaves its sight<TTT>.db in the game's directory, which --track reads.

How a few lines of tests/golden/track/demo.out follow from the game (tools/demo/demo_game.cpp):
- Ship 401 (warp 9, heading 300) is seen in turns 21, 22 and 25: a step of 81 along 300 degrees
  is (-70, +41), so it moves from 1819,1836 to 1749,1877 (81.1) and, in three turns, to
  1539,2000 (243.4, "3").
- Ship 12 flies north (heading 0) at warp 8 until turn 23 and east from turn 24: 64 a turn,
  1398,1646 up to 1398,1838, then 1462,1838.
- Ship 290 is seen in turns 21 to 23 only; ship 63 from turn 23 on.
- Ship 44 shows no heading (???) but moves 36 a turn along x; 3 and 170 are parked (0.0).
"""

import os
import resource
import subprocess

import harness


def block(table, ship_id):
    """The lines of one ship in a track table, from its ship line to the empty line after it."""
    return harness.table_block(table, b"#%03d " % ship_id)


class TrackCase(harness.FarwatcherCase):
    def track(self, *args):
        return self.run_reading_only("--track", *args)


class DemoTracks(TrackCase):
    def setUp(self):
        super().setUp()
        self.demo_turns()

    def test_golden_tracks(self):
        result = self.track()
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout, harness.golden("demo.out", "track"),
                         "differs from tests/golden/track/demo.out")
        self.assertEqual([line for line in result.stdout.split(b"\n") if len(line) > 80], [])

    def test_ship_seen_in_turns_21_22_and_25_only(self):
        result = self.track("401")
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(block(result.stdout, 401),
                         b"#401 Quillan     SILVERRUSH INTERCEPTOR            Quillan Drifter\n"
                         b"    21    1819,1836        9     300     530kt\n"
                         b"    22    1749,1877        9     300     530kt"
                         b"                     81.1      1\n"
                         b"    25    1539,2000        9     300     530kt"
                         b"                    243.4      3\n\n")

    def test_asked_ships_in_ascending_order(self):
        whole = harness.golden("demo.out", "track")
        titles = whole[:whole.index(b"\n#") + 1]
        for args in (["290,12"], ["--track=12,290,12"], ["12,290"]):
            with self.subTest(args=args):
                if args[0].startswith("--track="):
                    before = self.snapshot()
                    result = self.run_with_stderr(None, args)
                    self.assertEqual(self.snapshot(), before)
                else:
                    result = self.track(*args)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)
                self.assertEqual(result.stdout, titles + block(whole, 12) + block(whole, 290))

    def test_ids_never_seen(self):
        # 5 is the player's own ship and 150 has no mass: neither is ever listed; 499 is not in
        # the game at all.
        result = self.track("499,150,401,5")
        self.assertEqual(result.stderr, b"farwatcher: ship 5 is in no sight file\n"
                                        b"farwatcher: ship 150 is in no sight file\n"
                                        b"farwatcher: ship 499 is in no sight file\n")
        self.assertEqual(result.status, 0)
        whole = harness.golden("demo.out", "track")
        self.assertEqual(result.stdout, whole[:whole.index(b"\n#") + 1] + block(whole, 401))

    def test_only_ids_never_seen(self):
        result = self.track("150")
        self.assertEqual(result.stderr, b"farwatcher: ship 150 is in no sight file\n")
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.status, 0)


class TrackWithoutTheDemo(TrackCase):
    def test_no_sight_file(self):
        cases = [
            ("an empty directory", {}),
            ("only other files", {"sight025.txt": b"", "sight25.db": b"", "sight0250.db": b"",
                                  "sight025.db.bak": b""}),
        ]
        for what, files in cases:
            with self.subTest(what):
                self.new_directory()
                for name, data in files.items():
                    self.write(name, data)
                result = self.track()
                self.assertEqual(result.stderr, harness.NO_SIGHT_FILE)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.status, 1)

    def test_rows_that_do_not_read_are_reported_once_per_file(self):
        good = b"22,7,Vessiri,1000,1000,9,45,180,PALE HERON TRANSPORT,0,0,Pale Kestrel\r\n"
        self.write("sight022.db", b"22,7,Vessiri,x,1,9,45,180,H,0,0,N\r\n" + good +
                   b"only,three,fields\r\n")
        # Another letter case, LF line ends, a quoted name with a line end, and bytes that a
        # terminal would show as glyphs: redirected, the table is UTF-8 and every byte of the
        # name its glyph's UTF-8 form, the line ends of the name included.
        self.write("SIGHT024.DB", b'24,7,Vessiri,1057,1057,9,45,180,PALE HERON TRANSPORT,0,0,'
                                  b'"Pale\r\n""K"" \x01\x82"\n')
        self.write("sight023.db", good.replace(b"22,", b"23,", 1) + b"23,7,bad,row\r\n")
        result = self.track()
        self.assertEqual(result.stderr,
                         b"farwatcher: sight022.db: 2 rows skipped, the first on line 1: x is "
                         b"not a number from -32768 to 32767\n"
                         b"farwatcher: sight023.db: 1 row skipped, the first on line 2: 4 "
                         b"fields, not 12\n")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout,
                         b"  turn       x,y        warp heading    mass     from --> to"
                         b"      moved  turns\n\n" +
                         "#007 Vessiri     PALE HERON TRANSPORT              Pale\u266a\u25d9"
                         "\"K\" \u263a\u00e9\n".encode() +
                         b"    22    1000,1000        9      45     180kt\n"
                         b"    23    1000,1000        9      45     180kt"
                         b"                      0.0      1\n"
                         b"    24    1057,1057        9      45     180kt"
                         b"                     80.6      1\n\n")

    def test_unreadable_file_is_reported_and_the_others_read(self):
        self.write("sight021.db", b"21,3,A,1,1,0,???,5,H,0,0,N\r\n")
        os.mkdir(self.path("sight022.db"))
        result = self.track()
        self.assertEqual(result.stderr, b"farwatcher: sight022.db: not read: not a regular file\n")
        self.assertEqual(result.status, 0)
        self.assertIn(b"#003 A", result.stdout)

        os.remove(self.path("sight021.db"))
        result = self.track()
        self.assertEqual(result.stderr, b"farwatcher: sight022.db: not read: not a regular file\n")
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.status, 1)

    def test_rows_ended_by_cr_alone(self):
        rows = b"".join(b"22,%d,Vessiri,%d,1000,9,45,180,HULL,0,0,Name %d\r" % (i, 900 + i, i)
                        for i in range(1, 31))
        self.write("sight022.db", rows)
        result = self.track()
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout.count(b"\n#0"), 30)
        self.assertIn(b"#030 Vessiri     HULL" + b" " * 30 + b"Name 30\n"
                      b"    22     930,1000        9      45     180kt\n", result.stdout)

    @harness.posix_only("FIFOs and /dev/zero are POSIX matters")
    def test_names_that_reach_no_regular_file(self):
        # None of them is opened for reading: a FIFO with no writer would wait for one, and
        # /dev/zero would never end. Each gets one note, and the run ends at once.
        self.write("sight021.db", b"21,3,A,1,1,0,???,5,H,0,0,N\r\n")
        os.mkfifo(self.path("sight022.db"))
        os.symlink("/dev/zero", self.path("SIGHT023.DB"))
        os.mkdir(self.path("sight024.db"))
        os.symlink("no such file", self.path("sight025.db"))
        completed = subprocess.run([*harness.RUNNER, harness.BINARY, "--track"],
                                   cwd=self.directory, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        self.assertEqual(completed.stderr,
                         b"farwatcher: sight022.db: not read: not a regular file\n"
                         b"farwatcher: sight023.db: not read: not a regular file\n"
                         b"farwatcher: sight024.db: not read: not a regular file\n"
                         b"farwatcher: sight025.db: not read: not a regular file\n")
        self.assertEqual(completed.returncode, 0)
        self.assertIn(b"#003 A", completed.stdout)

    @harness.posix_only("search permission is a POSIX matter")
    def test_directory_without_search_permission(self):
        # One note for the directory, none per turn, and no "no sight file" either.
        self.write("sight021.db", b"21,3,A,1,1,0,???,5,H,0,0,N\r\n")
        prefix = []
        if os.geteuid() == 0:
            prefix = harness.unprivileged_prefix(self)
            os.chmod(self.directory, 0o754)
            os.chmod(self.path("sight021.db"), 0o644)
        else:
            os.chmod(self.directory, 0o600)
        completed = subprocess.run([*prefix, *harness.RUNNER, harness.BINARY, "--track"],
                                   cwd=self.directory, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        os.chmod(self.directory, 0o755)
        self.assertEqual(completed.stderr, b"farwatcher: the current directory: not read: "
                                           b"Permission denied (error 70)\n")
        self.assertEqual(completed.stdout, b"")
        self.assertEqual(completed.returncode, 1)

    @harness.posix_only("the address space limit is a POSIX matter")
    def test_history_beyond_the_memory_limit(self):
        # Five files of 500 rows with the widest names, each just under the size bound. Under
        # limits of the address space from the least that the program starts in upwards, every
        # run either shows the tracks or ends with the program's own report (error 7, at the
        # code location of the history's reading) and status 1: never an abort.
        if harness.sanitized_binary():
            self.skipTest("the sanitizers reserve more address space than any limit here")
        name = b"N" * 2050
        for turn in range(1, 6):
            self.write("sight%03d.db" % turn, b"".join(
                b"%d,%d,R,1,1,9,45,180,H,0,0,%s\r\n" % (turn, i, name) for i in range(1, 501)))

        def limited(kib, *args):
            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))
            return subprocess.run([*harness.RUNNER, harness.BINARY, *args], cwd=self.directory,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=60, preexec_fn=limit)

        start = next((kib for kib in range(512, 65536, 256)
                      if limited(kib, "--version").returncode == 0), None)
        if start is None:
            self.skipTest("the program does not start under any limit tried")
        report = b"\nOut of memory in line 0 of module FARWATCH at address 0006:0001\n"
        reports = 0
        for kib in range(start, start + 64 * 1024, 256):
            with self.subTest(kib=kib):
                completed = limited(kib, "--track")
                if completed.returncode == 0:
                    self.assertEqual(completed.stdout.count(b"\n#"), 500)
                    break
                self.assertEqual(completed.returncode, 1, completed.stderr)
                self.assertTrue(completed.stdout.endswith(report), completed.stdout[-200:])
                self.assertEqual(completed.stderr, b"")
                reports += 1
        self.assertGreater(reports, 0, "no limit made the history run out of memory")

    def test_usage_errors(self):
        self.write("sight025.db", b"25,3,A,1,1,0,???,5,H,0,0,N\r\n")
        cases = [
            (["--track", "44,x"],
             b"--track needs ship ids from 1 to 500, as separate words or separated by commas, "
             b"not '44,x'"),
            (["--track=501"],
             b"--track needs ship ids from 1 to 500, as separate words or separated by commas, "
             b"not '501'"),
            (["--track", "--turn", "25"], b"--track cannot be used with --turn: it shows every turn"),
            (["--track", "--", "games"],
             b"--track takes no DIRECTORY: it reads the sight files of the current directory, "
             b"not 'games'"),
        ]
        for args, reason in cases:
            with self.subTest(args=args):
                before = self.snapshot()
                result = self.run_with_stderr(None, args)
                self.assertEqual(result.stderr, b"farwatcher: " + reason + b"\n" + harness.HINT)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.status, 2)
                self.assertEqual(self.snapshot(), before)


if __name__ == "__main__":
    harness.main()
