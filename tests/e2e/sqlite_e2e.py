"""The demo game's database rows loaded into SQLite: every row reads back as twelve columns,
with the quoted fields whole. Needs the sqlite3 program."""

import subprocess

import harness


@harness.requires_tool("sqlite3", "apt-get install sqlite3")
class DatabaseInSqlite(harness.FarwatcherCase):
    def test_database_rows_load_into_sqlite_as_twelve_columns(self):
        self.demo_game()
        self.run_program(b"7\n25\n")
        script = (
            "CREATE TABLE sighting(turn, id, race, x, y, warp, heading, mass, hull, origin,"
            " destination, name);\n"
            ".import --csv sight025.db sighting\n"
            ".mode list\n.separator |\n"
            "SELECT * FROM sighting ORDER BY CAST(id AS INTEGER);\n")
        completed = subprocess.run(["sqlite3", ":memory:"], input=script.encode(),
                                   cwd=self.directory, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, check=True)
        self.assertEqual(completed.stderr, b"")
        rows = [line.split(b"|") for line in completed.stdout.splitlines()]
        self.assertEqual(len(rows), harness.demo_golden("sight025.db").count(b"\r\n"))
        self.assertTrue(all(len(row) == 12 for row in rows))
        by_id = {int(row[1]): row for row in rows}
        self.assertEqual(by_id[19][11], b"Tar, Feather")
        self.assertEqual(by_id[25][11], b'The "Gull"')
        self.assertEqual(by_id[455][8], b"LARKSPUR ESCORT, MK II")
        self.assertEqual(by_id[31][11], b"Quiet Otter")
        self.assertEqual(by_id[212][11], b"")
        self.assertEqual(by_id[44][3:7], [b"10450", b"987", b"6", b"???"])
        # Every row carries the values that the screen listing shows for the ship.
        screen = harness.demo_golden("screen.out")
        for ship_id, row in by_id.items():
            self.assertIn(b"#%03d " % ship_id, screen)
            self.assertIn(b"%skt" % row[7], screen)


if __name__ == "__main__":
    harness.main()
