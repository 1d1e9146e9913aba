"""The bundled demo game through a whole run, against golden files, and its database rows
loaded into SQLite.

The golden files in tests/golden/demo/ were checked by hand against the layouts. How a few
lines follow from their records (turn 25, player 7):
- Ship 7 (Vessiri, warp 9, heading 45, at 1971,1472): the range is 2 x 9 x 9 = 162; planet 138
  lies exactly north-east of it within range and planet 112 exactly south-west, so line 2 ends
  "112 --> 138" and the row has 112,138 as fields 10 and 11.
- Ship 44 (heading -1, at 10450,987): the screen keeps the last four digits, "0450,0987", the
  row has 10450; no planet lies under it, so "hdg: ???  3120kt" is followed by 16 spaces.
- Ship 212 is only in the position file: a blank name (the screen line ends in the hull
  column's fill spaces, the row ends in the separator), hull 0 "(Unknown Class)", warp 0 on
  planet 301, so "301 --> 301".
- Ship 19's name "Tar, Feather" and ship 455's hull "LARKSPUR ESCORT, MK II" hold a comma and
  ship 25's name a double quote: those fields alone are quoted in the database file.
- Ship 31's name starts with spaces: kept on the screen, trimmed in the row.
- Ships 5, 140 and 333 are the player's own, ship 150 has no mass: none is listed.
"""

import os
import shutil
import subprocess

import harness

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden", "demo")


def golden(name):
    with open(os.path.join(GOLDEN, name), "rb") as f:
        return f.read()


class DemoGame(harness.FarwatcherCase):
    def setUp(self):
        super().setUp()
        generator = os.environ["FARWATCHER_DEMO_GAME"]
        subprocess.run([generator, self.directory], check=True)

    def test_golden_run(self):
        result = self.run_program(b"7\n25\n")
        self.assertEqual(result.status, 0)
        self.assertEqual(result.stdout, golden("screen.out"))
        self.assertEqual(result.file("sight025.txt"), golden("sight025.txt"))
        self.assertEqual(result.file("sight025.db"), golden("sight025.db"))
        self.assertEqual(result.file("player.dat"), b"7\r\n")

    def test_second_run_reads_the_stored_number(self):
        self.run_program(b"7\n25\n")
        result = self.run_program(b"25\n")
        first_run = golden("screen.out")
        dialogue = (b"\nEnter your player number (123456789AB) ? \n\n\n")
        self.assertEqual(result.stdout, first_run.replace(dialogue, b"", 1))

    def test_database_rows_load_into_sqlite_as_twelve_columns(self):
        sqlite = shutil.which("sqlite3")
        if sqlite is None:
            self.skipTest("sqlite3 is not installed")
        self.run_program(b"7\n25\n")
        script = (
            "CREATE TABLE sighting(turn, id, race, x, y, warp, heading, mass, hull, origin,"
            " destination, name);\n"
            ".import --csv sight025.db sighting\n"
            ".mode list\n.separator |\n"
            "SELECT * FROM sighting ORDER BY CAST(id AS INTEGER);\n")
        completed = subprocess.run([sqlite, ":memory:"], input=script.encode(),
                                   cwd=self.directory, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, check=True)
        self.assertEqual(completed.stderr, b"")
        rows = [line.split(b"|") for line in completed.stdout.splitlines()]
        self.assertEqual(len(rows), golden("sight025.db").count(b"\r\n"))
        self.assertTrue(all(len(row) == 12 for row in rows))
        by_id = {int(row[1]): row for row in rows}
        self.assertEqual(by_id[19][11], b"Tar, Feather")
        self.assertEqual(by_id[25][11], b'The "Gull"')
        self.assertEqual(by_id[455][8], b"LARKSPUR ESCORT, MK II")
        self.assertEqual(by_id[31][11], b"Quiet Otter")
        self.assertEqual(by_id[212][11], b"")
        self.assertEqual(by_id[44][3:7], [b"10450", b"987", b"6", b"???"])
        # Every row carries the values that the screen listing shows for the ship.
        screen = golden("screen.out")
        for ship_id, row in by_id.items():
            self.assertIn(b"#%03d " % ship_id, screen)
            self.assertIn(b"%skt" % row[7], screen)


if __name__ == "__main__":
    harness.main()
