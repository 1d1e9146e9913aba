"""--inbound through the whole program: the demo game's inbound planets against a golden file,
the README's example, a list of planets with the ships near them and one that nothing comes to,
an earlier turn by --turn, the notes on the sight files that count, no sight file, missing
planet files, and the usage errors of the option.

The demo game's turns 21 to 24 are listed first (with --player and --turn, from the
subdirectories turn21 ... turn24 that the generator writes), then turn 25 as a first run at
the prompts; each run leaves its sight<TTT>.db in the game's directory. --inbound reads the
latest of them, or that of --turn, and the game's planet.nm and xyplan.dat.

How a few lines follow from the game (tools/demo/demo_game.cpp), at warp squared units a turn:
- Ship 12 (warp 8, 64 a turn) at 1462,1838 flies to planet 207 at 1502,1838: 40.0, 1 turn. It
  came from 206 at 1422,1838, which it could reach in 1 turn as well: near 206.
- Ship 57 (warp 4) sits on planet 129, its origin, with no destination: near 129 (0 turns);
  planet 130 lies 48.8 from it, 4 turns at 16 a turn, so nothing comes to 130 within two.
- Ship 133 (warp 2, 4 a turn) is 5.0 from its destination 23: 2 turns.
- Ship 25 flies to planet 59 in turn 23 and to 58 in turn 25.
- The ships at warp 0 (3, 170, 212, 455) sit on their destinations: 0.0, 0 turns.
- Turn 21 is the first listed: no earlier file lists its ships, so all of them are new; ship 12
  is seen in every turn, so in turn 25 it is not.
"""

import os

import harness

SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# A sight file too large to be read: its note reads the same on every host.
TOO_LARGE = b"x" * (1024 * 1024 + 1)


def block(table, planet):
    """The lines of one planet in an inbound table, from its line to the empty line after it."""
    return harness.table_block(table, b"Planet %03d " % planet)


class InboundCase(harness.FarwatcherCase):
    def inbound(self, *args):
        return self.run_reading_only("--inbound", *args)


class DemoInbound(InboundCase):
    def setUp(self):
        super().setUp()
        self.demo_turns()

    def test_golden_inbound(self):
        result = self.inbound()
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout, harness.golden("demo.out", "inbound"),
                         "differs from tests/golden/inbound/demo.out")
        self.assertEqual([line for line in result.stdout.split(b"\n") if len(line) > 80], [])

    def test_planet_list_with_near_ships(self):
        for args in (["206,129,130,112"], ["--inbound=130, 206,129,112,130"]):
            with self.subTest(args=args):
                if args[0].startswith("--inbound="):
                    before = self.snapshot()
                    result = self.run_with_stderr(None, args)
                    self.assertEqual(self.snapshot(), before)
                else:
                    result = self.inbound(*args)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)
                self.assertEqual(
                    result.stdout,
                    b"Inbound ships in turn 25\n"
                    b"  ship race     hull                   mass warp distance turns\n\n"
                    b"Planet 112 Lorenor at 1926,1427\n"
                    b"  #007 Vessiri  PALE HERON TRANSPORT  180kt    9     63.6     1 near\n\n"
                    b"Planet 129 Dunfane at 1306,1542\n"
                    b"  #057 Lumenite MARROW BARGE          340kt    4      0.0     0 near\n\n"
                    b"Planet 130 Essfane at 1350,1521\n"
                    b"  nothing inbound\n\n"
                    b"Planet 206 Falira at 1422,1838\n"
                    b"  #012 Brannock LOWTIDE FREIGHTER    2450kt    8     40.0     1 near\n\n")

    def test_readme_example(self):
        with open(os.path.join(SOURCES, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        intro = "`../farwatcher --inbound 206,130` in `build/demo/` shows:\n\n"
        start = readme.index(intro) + len(intro)
        lines = readme[start:readme.index("\n\n", readme.index("Planet 206", start))].split("\n")
        shown = "".join(line[4:] + "\n" if line else "\n" for line in lines) + "\n"
        self.assertEqual(self.inbound("206,130").stdout, shown.encode())

    def test_planet_with_nothing_inbound(self):
        result = self.inbound("130")
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.status, 0)
        self.assertEqual(block(result.stdout, 130),
                         b"Planet 130 Essfane at 1350,1521\n  nothing inbound\n\n")

    def test_earlier_turn(self):
        for args in (["--turn", "23"], ["--turn=023"]):
            with self.subTest(args=args):
                result = self.inbound(*args)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.status, 0)
                self.assertTrue(result.stdout.startswith(b"Inbound ships in turn 23\n"))
                self.assertEqual(
                    block(result.stdout, 59),
                    b"Planet 059 Ithcara at 1702,1268\n"
                    b"  #025 Ostmeran  NIGHTJAR RAIDER            410kt    9    122.0     2\n\n")
                self.assertNotIn(b"\nPlanet 058 ", result.stdout)
        first = self.inbound("--turn", "21").stdout
        ships = [line for line in first.split(b"\n") if line.startswith(b"  #")]
        self.assertNotEqual(ships, [])
        self.assertEqual([line for line in ships if not line.endswith(b" new")], [])
        self.assertIn(b"\n  #012 Brannock LOWTIDE FREIGHTER 2450kt    8     40.0     1\n",
                      self.inbound("207").stdout)

    def test_missing_turn(self):
        result = self.inbound("--turn", "30")
        self.assertEqual(result.stderr, b"farwatcher: no sight file of turn 30 (sight030.db) in "
                                        b"the current directory: the listing of that turn "
                                        b"writes it\n")
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.status, 1)

    def test_planet_files_that_cannot_be_read(self):
        for name in ("planet.nm", "xyplan.dat"):
            with self.subTest(name):
                os.rename(self.path(name), self.path(name + ".away"))
                result = self.inbound()
                os.rename(self.path(name + ".away"), self.path(name))
                self.assertEqual(result.stderr, b"farwatcher: %s: not read: File not found "
                                                b"(error 53)\n" % name.encode())
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.status, 1)


class InboundWithoutTheDemo(InboundCase):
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
                result = self.inbound()
                self.assertEqual(result.stderr, harness.NO_SIGHT_FILE)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.status, 1)

    def test_latest_file_is_read_and_its_notes_given(self):
        self.write("planet.nm", b"Ashfall".ljust(20) * 2)
        self.write("xyplan.dat", b"\xe8\x03\xe8\x03\x00\x00" + b"\xd0\x07\xe8\x03\x00\x00")
        # Planet 1 at 1000,1000, planet 2 at 2000,1000.
        self.write("sight021.db", b"21,7,Vessiri,1000,1100,9,180,180,PALE HERON,0,1,P\r\n")
        self.write("sight022.db", b"22,9,Vessiri,1000,1100,9,180,180,PALE HERON,0,1,P\r\n"
                                  b"22,9,bad\r\n")
        # Turn 5 is more than ten turns before the latest, 25: ship 8, seen only there, is new,
        # and the file's skipped row is not noted; the unread file of turn 15 is.
        self.write("sight005.db", b"5,8,A,1,1,0,???,5,H,0,0,N\r\nbad\r\n")
        self.write("sight015.db", TOO_LARGE)
        self.write("sight025.db", b"25,7,Vessiri,1000,1100,9,180,180,PALE HERON,0,1,P\r\n"
                                  b"25,8,Vessiri,2000,1100,9,180,180,PALE HERON,0,2,Q\r\n")
        result = self.inbound()
        self.assertEqual(result.stderr,
                         b"farwatcher: sight015.db: not read: larger than 1048576 bytes\n"
                         b"farwatcher: sight022.db: 1 row skipped, the first on line 2: 3 "
                         b"fields, not 12\n")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout,
                         b"Inbound ships in turn 25\n"
                         b"  ship race    hull        mass warp distance turns\n\n"
                         b"Planet 001 Ashfall at 1000,1000\n"
                         b"  #007 Vessiri PALE HERON 180kt    9    100.0     2\n\n"
                         b"Planet 002 Ashfall at 2000,1000\n"
                         b"  #008 Vessiri PALE HERON 180kt    9    100.0     2 new\n\n")

    def test_latest_file_unreadable(self):
        self.write("planet.nm")
        self.write("xyplan.dat")
        self.write("sight024.db", b"24,7,Vessiri,1000,1100,9,180,180,PALE HERON,0,1,P\r\n")
        self.write("sight025.db", TOO_LARGE)
        result = self.inbound()
        self.assertEqual(result.stderr,
                         b"farwatcher: sight025.db: not read: larger than 1048576 bytes\n")
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.status, 1)

    def test_no_destination(self):
        self.write("planet.nm")
        self.write("xyplan.dat")
        self.write("sight025.db", b"25,3,A,1,1,0,???,5,H,0,0,N\r\n")
        result = self.inbound()
        self.assertEqual(result.stderr,
                         b"farwatcher: no ship of sight025.db has an estimated destination\n")
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.status, 0)

    def test_usage_errors(self):
        self.write("sight025.db", b"25,3,A,1,1,0,???,5,H,0,0,N\r\n")
        needs = (b"--inbound needs planet numbers from 1 to 500, as separate words or separated by "
                 b"commas, not ")
        cases = [
            (["--inbound", "0"], needs + b"'0'"),
            (["--inbound", "12,501"], needs + b"'12,501'"),
            (["--inbound=12,x"], needs + b"'12,x'"),
            (["--inbound", "--track"], b"--inbound cannot be used with --track"),
            (["--inbound", "--player", "7"], b"--inbound cannot be used with --player"),
            (["--inbound", "--", "games"],
             b"--inbound takes no DIRECTORY: it reads the files of the current directory, "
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
