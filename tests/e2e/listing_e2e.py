"""The listing of a whole run: screen, sight<TTT>.txt and sight<TTT>.db byte for byte."""

import harness
import game_files as gf
from harness import BANNER, TURN_PROMPT



class ListingCase(harness.FarwatcherCase):
    def write_game(self, hulls=(), planets=None, races=None, targets=(), positions=None,
                   player=b"7"):
        self.write("hullspec.dat", gf.hullspec(hulls))
        self.write("planet.nm", gf.planet_names(["Planet %d" % n for n in range(1, 501)]))
        self.write("xyplan.dat", gf.planet_coordinates(planets or {}))
        self.write("race.nm", gf.race_names(races or {}))
        self.write("player.dat", player + b"\r\n")
        self.write("target%s.dat" % player.decode(), gf.targets(list(targets)))
        self.write("shipxy%s.dat" % player.decode(), gf.positions(positions or {}))

    def listing(self, turn=b"25"):
        result = self.run_program(turn + b"\n")
        self.assertEqual(result.status, 0, result.stdout)
        prefix = BANNER + TURN_PROMPT + b"\n\n"
        self.assertTrue(result.stdout.startswith(prefix), result.stdout)
        turn_text = b"%03d" % int(turn)
        return (result.stdout[len(prefix):], result.file("sight%s.txt" % turn_text.decode()),
                result.file("sight%s.db" % turn_text.decode()))


def screen_lines(*lines):
    return b"".join(line + b"\n" for line in lines)


def report_lines(*lines):
    return b"".join((b" " + line if line else line) + b"\r\n" for line in lines)


class WorkedExamples(ListingCase):
    """One ship of each kind of entry (moving with both planets, without a heading, seen by
    position only), each through a whole run for turn 25."""

    def test_examples(self):
        hulls = ["H%d" % n for n in range(1, 12)] + ["BRASS LANTERN TENDER", "DUSK HAULER"]
        self.write_game(
            hulls=hulls,
            planets={12: (1400, 1400), 87: (1600, 1600), 88: (1700, 1700), 301: (2210, 1345)},
            races={3: "Korvan", 5: "Ostrani"},
            targets=[
                # id, owner, warp, x, y, hull, heading, name
                (7, 3, 9, 1500, 1500, 12, 45, "Night Heron"),
                (44, 5, 6, 12345, 987, 13, -1, "  Red, White"),
            ],
            positions={7: (1500, 1500, 3, 180), 44: (12345, 987, 5, 3120),
                       212: (2210, 1345, 5, 95)})
        screen, report, database = self.listing()
        entries = [
            # Ship 7: origin 12 lies straight behind the 45-degree heading, 87 straight ahead.
            (b"  #007 Korvan      BRASS LANTERN TENDER              Night Heron",
             b"       1500,1500   warp: 9   hdg: 45    180kt        012 --> 087"),
            # Ship 44: no heading, so only a planet under it would count; x shows 4 digits.
            (b"  #044 Ostrani     DUSK HAULER                         Red, White",
             b"       2345,0987   warp: 6   hdg: ???  3120kt" + b" " * 16),
            # Ship 212: seen only by position, parked on planet 301; blank name, hull 0.
            (b"  #212 Ostrani     (Unknown Class)" + b" " * 19,
             b"       2210,1345   warp: 0   hdg: 0      95kt        301 --> 301"),
        ]
        self.assertEqual(screen, b"".join(screen_lines(a, b, b"") for a, b in entries) + b"\n")
        self.assertEqual(report, b"".join(report_lines(a, b, b"") for a, b in entries) + b"\f")
        self.assertEqual(database,
                         b"25,7,Korvan,1500,1500,9,45,180,BRASS LANTERN TENDER,12,87,Night Heron\r\n"
                         b'25,44,Ostrani,12345,987,6,???,3120,DUSK HAULER,0,0,"Red, White"\r\n'
                         b"25,212,Ostrani,2210,1345,0,0,95,(Unknown Class),301,301,\r\n")

    def test_second_line_variants(self):
        self.write_game(
            planets={33: (1000, 1000)},
            races={2: "Mirel"},
            targets=[(1, 2, 4, 1032, 1000, 0, 270, "A"),   # flying towards 33, 32 away
                     (2, 2, 4, 968, 1000, 0, 270, "B")],   # flying away from 33
            positions={1: (1032, 1000, 2, 3120), 2: (968, 1000, 2, 3120)})
        screen, _, database = self.listing()
        lines = screen.split(b"\n")
        self.assertTrue(lines[1].endswith(b"3120kt            --> 033"), lines[1])
        self.assertTrue(lines[4].endswith(b"3120kt        033 --> "), lines[4])
        self.assertEqual(database.split(b"\r\n")[:2],
                         [b"25,1,Mirel,1032,1000,4,270,3120,(Unknown Class),0,33,A",
                          b"25,2,Mirel,968,1000,4,270,3120,(Unknown Class),33,0,B"])


class Selection(ListingCase):
    def test_no_ship_listed(self):
        self.write_game()
        screen, report, database = self.listing()
        self.assertEqual((screen, report, database), (b"\n", b"\f", b""))

    def test_own_ships_mass_zero_and_order(self):
        self.write_game(
            races={1: "Aster", 7: "Mine"},
            targets=[(9, 1, 0, 100, 100, 0, 0, "Nine"), (3, 1, 0, 100, 100, 0, 0, "Three"),
                     (5, 7, 0, 100, 100, 0, 0, "Own"), (6, 1, 0, 100, 100, 0, 0, "Target only")],
            positions={9: (100, 100, 1, 10), 3: (100, 100, 1, 10), 5: (100, 100, 7, 10),
                       8: (100, 100, 7, 10)})
        screen, report, database = self.listing(b"7")
        self.assertEqual([row.split(b",")[1] for row in database.split(b"\r\n") if row],
                         [b"3", b"9"])
        self.assertEqual(screen.count(b"#"), 2)
        self.assertIn(b"#003", screen)
        self.assertTrue(report.endswith(b"\r\n\f"))
        self.assertTrue(database.startswith(b"7,3,Aster,"))

    def test_names_spaces_quotes_and_odd_numbers(self):
        self.write_game(
            hulls=["  SPACED HULL   "],
            races={1: " Lyr "},
            targets=[(1, 1, 0, 50, 50, 1, 0, "  lead and trail  "),
                     (2, 1, 0, 50, 50, 150, 0, 'say "hi"'),
                     (3, 12, 0, 50, 50, 201, 0, b"Z\x00ero"),
                     (4, -1, 0, 50, 50, -5, 0, b"\x00rest is ignored")],
            positions={1: (50, 50, 1, 1), 2: (50, 50, 1, 1), 3: (50, 50, 12, 1),
                       4: (50, 50, -1, 1)})
        screen, _, database = self.listing()
        lines = screen.split(b"\n")
        self.assertEqual(lines[0], b"  #001 Lyr         SPACED HULL" + b" " * 23 + b"  lead and trail")
        self.assertEqual(lines[3], b"  #002 Lyr         " + b" " * 34 + b'say "hi"')
        self.assertEqual(lines[6], b"  #003 " + b" " * 46 + b"Z\x00ero")
        self.assertEqual(lines[9], b"  #004 " + b" " * 46)
        self.assertEqual(database.split(b"\r\n"), [
            b"25,1,Lyr,50,50,0,0,1,SPACED HULL,0,0,lead and trail",
            b'25,2,Lyr,50,50,0,0,1,,0,0,"say ""hi"""',
            b"25,3,,50,50,0,0,1,,0,0,Z\x00ero",
            b"25,4,,50,50,0,0,1,,0,0,",
            b""])


if __name__ == "__main__":
    harness.main()
