"""The bundled demo game through a whole run, against golden files.

The golden files in tests/golden/demo/ were checked by hand, entry by entry, against the demo
game's records (tools/demo/demo_game.cpp). How a few lines follow from them (turn 25, player 7):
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

import harness


class DemoGame(harness.FarwatcherCase):
    def setUp(self):
        super().setUp()
        self.demo_game()

    def assert_golden(self, actual, name):
        self.assertEqual(actual, harness.golden(name),
                         "differs from tests/golden/demo/%s" % name)

    def test_golden_run(self):
        result = self.run_program(b"7\n25\n")
        self.assertEqual(result.status, 0)
        self.assert_golden(result.stdout, "screen.out")
        self.assert_golden(result.file("sight025.txt"), "sight025.txt")
        self.assert_golden(result.file("sight025.db"), "sight025.db")
        self.assertEqual(result.file("player.dat"), b"7\r\n")

    def test_second_run_reads_the_stored_number(self):
        self.run_program(b"7\n25\n")
        result = self.run_program(b"25\n")
        first_run = harness.golden("screen.out")
        dialogue = (b"\nEnter your player number (123456789AB) ? \n\n\n")
        self.assertEqual(result.stdout, first_run.replace(dialogue, b"", 1))


if __name__ == "__main__":
    harness.main()
