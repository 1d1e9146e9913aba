"""Hundreds of seeded random games through whole runs, each checked against what its files say.

The games are made of odd values on purpose: names of any bytes, owners and hulls beyond the
tables, negative and huge coordinates, warps and headings, counts that do not match the records,
short files, ids outside 1 to 500. For each game the expected ships are worked out here from the
files by the loaders' acceptance rules (a target record needs x > 0 and an id of 1 to 500, a
position record x > 0 and y > 0; a ship is listed with mass > 0 and an owner other than the
player), and then:
- the text report is exactly those ships' entries in ascending id, then the form feed; only the
  planets of origin and destination are read from it (the estimation is not redone here);
- the screen shows the same entries with the same planets;
- the database file reads back with the csv module as one row of twelve fields per ship, with
  the same values and the same planets.
A few games come from the demo generator's --ships/--seed, for realistic courses.
"""

import concurrent.futures
import csv
import io
import os
import random
import re
import shutil
import struct
import subprocess
import tempfile

import game_files
import harness
from harness import BANNER, TURN_PROMPT

RANDOM_GAMES = 280
GENERATED_GAMES = 20
FIRST_SEED = 7000
# One run at a time on each processor this process may use.
PARALLEL_RUNS = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (
    os.cpu_count() or 1)



# ---- Odd values ----

def pick(rng, *choices):
    """choices: (weight, function of rng) pairs."""
    total = sum(weight for weight, _ in choices)
    roll = rng.uniform(0, total)
    for weight, make in choices:
        roll -= weight
        if roll <= 0:
            return make(rng)
    return choices[-1][1](rng)


def any16(rng):
    return rng.randint(-32768, 32767)


def extreme16(rng):
    return rng.choice([-32768, -32767, -1, 0, 1, 9999, 10000, 32766, 32767])


def coordinate(rng):
    return pick(rng, (6, lambda r: r.randint(1, 3000)), (1, lambda r: 0),
                (1, lambda r: r.randint(-3000, -1)), (1, extreme16), (1, any16))


def warp(rng):
    return pick(rng, (7, lambda r: r.randint(0, 9)), (1, lambda r: r.randint(-9, -1)),
                (1, lambda r: r.choice([127, 128, 181, 182, 32767, -32768])), (1, any16))


def heading(rng):
    return pick(rng, (2, lambda r: -1), (6, lambda r: r.randint(0, 359)),
                (1, lambda r: r.choice([360, 361, 720, -2, -360])), (1, any16))


def hull(rng):
    return pick(rng, (7, lambda r: r.randint(0, 200)), (1, lambda r: r.choice([201, -1])),
                (1, extreme16), (1, any16))


def owner(rng):
    return pick(rng, (8, lambda r: r.randint(1, 11)), (1, lambda r: r.choice([0, 12, -1])),
                (1, any16))


def mass(rng):
    return pick(rng, (7, lambda r: r.randint(1, 5000)), (1, lambda r: 0),
                (1, lambda r: r.randint(-100, -1)), (1, extreme16))


def ship_id(rng):
    return pick(rng, (17, lambda r: r.randint(1, 500)), (1, lambda r: r.choice([0, -1, 501])),
                (2, any16))


def name(rng, width):
    return pick(rng,
                (3, lambda r: bytes(r.randrange(256) for _ in range(width))),
                (2, lambda r: game_files.field(r.choice(
                    ["Heron", "Red, White", 'The "Gull"', "  Quiet Otter", "", "a\r\nb",
                     "x" * width, " , ", '"']), width)),
                (1, lambda r: bytes(width)),
                (1, lambda r: b"\0" + bytes(r.randrange(256) for _ in range(width - 1))))


def cut(rng, data, chance=0.25):
    """The file as it is, or cut short at a random length."""
    if data and rng.random() < chance:
        return data[:rng.randrange(len(data))]
    return data


# ---- A random game ----

def random_game(rng):
    """The files of one game (name -> bytes), the player number and the turn."""
    player = rng.randint(1, 11)
    planets = {n: (coordinate(rng), coordinate(rng)) for n in range(1, 501)}
    # Ids seen by the position file, most of them also in the target file.
    seen = rng.sample(range(1, 501), rng.choice([0, 1, 10, 100, 300, 450, 500, 500]))
    target_records = []
    parked = {}  # id -> the planet position it stands on: the course estimation finds it
    for ident in seen + [ship_id(rng) for _ in range(rng.choice([0, 5, 50, 100]))]:
        if rng.random() < 0.1:
            continue  # in the position file only
        record = [ident, owner(rng), warp(rng), coordinate(rng), coordinate(rng), hull(rng),
                  heading(rng), name(rng, 20)]
        if rng.random() < 0.2:
            record[2] = 0
            record[3:5] = parked[ident] = planets[rng.randint(1, 500)]
        target_records.append(tuple(record))
    rng.shuffle(target_records)
    # Some games list every ship seen, up to 500 of them.
    all_listed = rng.random() < 0.2
    positions = {}
    for i in seen:
        if all_listed:
            x, y = parked.get(i, (rng.randint(1, 32767), rng.randint(1, 32767)))
            positions[i] = (max(x, 1), max(y, 1),
                            rng.choice([o for o in range(-1, 13) if o != player]),
                            rng.randint(1, 32767))
            continue
        x, y = [pick(rng, (9, lambda r: r.randint(1, 3000)), (1, coordinate)) for _ in "xy"]
        x, y = parked.get(i, (x, y))
        positions[i] = (x, y, player if rng.random() < 0.15 else owner(rng), mass(rng))
    count = pick(rng, (6, lambda r: len(target_records)),
                 (1, lambda r: len(target_records) + r.randint(1, 1000)),
                 (1, lambda r: r.randint(0, max(len(target_records), 1))),
                 (1, lambda r: r.choice([0, -1, -32768, 32767])))
    files = {
        "hullspec.dat": cut(rng, game_files.hullspec(
            [name(rng, 30) for _ in range(rng.choice([0, 1, 36, 200, 220]))])),
        "planet.nm": cut(rng, game_files.planet_names([name(rng, 20) for _ in range(500)])),
        "xyplan.dat": cut(rng, game_files.planet_coordinates(planets)),
        "race.nm": cut(rng, bytes(rng.randrange(256) for _ in range(682)), 0.4),
        "target%d.dat" % player: cut(rng, game_files.targets(target_records, count), 0.15),
        "shipxy%d.dat" % player: cut(rng, game_files.positions(positions), 0.15),
        "player.dat": rng.choice([b"%d\r\n", b" %d \r\nmore\r\n"]) % player,
    }
    return files, player, rng.randint(1, 500)


# ---- What the files say ----

def int16_at(data, offset):
    piece = data[offset:offset + 2].ljust(2, b"\0")
    return struct.unpack("<h", piece)[0]


def hull_names(data):
    names = [b"(Unknown Class)"] + [b""] * 200
    for k in range(1, 201):
        start = 60 * (k - 1)
        found = data[start:start + 30]
        if not found:
            break
        names[k] = found.ljust(30, b"\0")
        if len(found) < 30:
            break
    return names


def race_adjectives(data):
    return [bytes(12)] + [data[550 + 12 * r:562 + 12 * r].ljust(12, b"\0") for r in range(11)]


def ship_table(targets, positions):
    ships = {}
    count = int16_at(targets, 0)
    for k in range(1, count + 1):
        offset = 2 + 34 * (k - 1)
        if offset >= len(targets):
            break  # every later record reads as zeros and is skipped
        record = targets[offset:offset + 34].ljust(34, b"\0")
        ident, own, speed, x, y, hull_number, course = struct.unpack("<7h", record[:14])
        if x > 0 and 0 < ident <= 500:
            ship = ships.setdefault(ident, {"mass": 0})
            ship.update(owner=own, warp=speed, x=x, y=y, hull=hull_number, heading=course,
                        name=record[14:34])
    for i in range(1, 501):
        x, y, own, weight = (int16_at(positions, 8 * (i - 1) + 2 * f) for f in range(4))
        if x > 0 and y > 0:
            ship = ships.setdefault(i, {"warp": 0, "hull": 0, "heading": 0, "name": bytes(20)})
            ship.update(x=x, y=y, owner=own, mass=weight)
    return ships


def trim(text):
    return text.strip(b" ")


def left_text(text, width):
    return (trim(text) + b" " * width)[:width]


def right_number(value, width, fill):
    return (fill * width + b"%d" % value)[-width:]


def list_number(value):
    return (b" " if value >= 0 else b"-") + b"%d " % abs(value)


def expected_ships(files, player):
    """The listed ships in order: (id, line 1 without prefix, head of line 2 without prefix,
    database fields 1 to 9 and 12)."""
    hulls = hull_names(files["hullspec.dat"])
    races = race_adjectives(files["race.nm"])
    ships = ship_table(files["target%d.dat" % player], files["shipxy%d.dat" % player])
    listed = []
    for ident in sorted(ships):
        ship = ships[ident]
        if ship["mass"] <= 0 or ship["owner"] == player:
            continue
        ship_name = b" " * 20 if ship["name"][0] == 0 else ship["name"]
        race = races[ship["owner"]] if 0 <= ship["owner"] <= 11 else b""
        hull_name = hulls[ship["hull"]] if 0 <= ship["hull"] <= 200 else b""
        course = (b"hdg: ??? " if ship["heading"] == -1 else
                  b"hdg: " + (b"%d" % ship["heading"] + b"    ")[:4])
        line1 = (b"#" + right_number(ident, 3, b"0") + b" " + left_text(race, 12) +
                 left_text(hull_name, 34) + ship_name.rstrip(b" "))
        line2 = (b"     " + right_number(ship["x"], 4, b"0") + b"," +
                 right_number(ship["y"], 4, b"0") + b"   warp:" + list_number(ship["warp"]) +
                 b"  " + course + right_number(ship["mass"], 5, b" ") + b"kt " + b"       ")
        heading_field = b"???" if ship["heading"] == -1 else b"%d" % ship["heading"]
        fields = [b"%d" % ident, trim(race), b"%d" % ship["x"], b"%d" % ship["y"],
                  b"%d" % ship["warp"], heading_field, b"%d" % ship["mass"], trim(hull_name),
                  trim(ship_name)]
        listed.append((ident, line1, line2, fields))
    return listed


# ---- Checking a run ----

COURSE_TAIL = re.compile(rb"(\d{3}|   )( --> |     )(\d{3}|)\r\n\r\n")


def planets_text(origin, destination):
    return ((right_number(origin, 3, b"0") if origin > 0 else b"   ") +
            (b" --> " if origin > 0 or destination > 0 else b"     ") +
            (right_number(destination, 3, b"0") if destination > 0 else b""))


def check_game(binary, directory, files, player, turn):
    """Runs the game in the directory; returns a list of what went wrong."""
    for file_name, data in files.items():
        with open(os.path.join(directory, file_name), "wb") as f:
            f.write(data)
    completed = subprocess.run([*harness.RUNNER, binary], input=b"%d\n" % turn, cwd=directory,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if completed.returncode != 0 or completed.stderr:
        return ["exit status %d, stderr %r" % (completed.returncode, completed.stderr[:500])]
    with open(os.path.join(directory, "sight%03d.txt" % turn), "rb") as f:
        report = f.read()
    with open(os.path.join(directory, "sight%03d.db" % turn), "rb") as f:
        database = f.read()

    listed = expected_ships(files, player)
    problems = []
    # The text report, entry by entry; the planets come from it.
    planets = []
    at = 0
    for ident, line1, line2, _ in listed:
        entry_head = b"   " + line1 + b"\r\n" + b"   " + line2
        if report[at:at + len(entry_head)] != entry_head:
            problems.append("report entry of ship %d: expected %r, found %r" % (
                ident, entry_head, report[at:at + len(entry_head) + 40]))
            return problems
        at += len(entry_head)
        tail = COURSE_TAIL.match(report, at)
        if tail is None:
            problems.append("report planets of ship %d: %r" % (ident, report[at:at + 40]))
            return problems
        origin = int(tail.group(1)) if tail.group(1).strip() else 0
        destination = int(tail.group(3)) if tail.group(3) else 0
        if planets_text(origin, destination) + b"\r\n\r\n" != tail.group(0) or max(
                origin, destination) > 500:
            problems.append("report planets of ship %d: %r" % (ident, tail.group(0)))
        planets.append((origin, destination))
        at = tail.end()
    if report[at:] != b"\f":
        problems.append("report after the last entry: %r" % report[at:at + 200])

    # The screen: the same entries, with line ends of one LF (and CR or LF inside a name, race
    # or hull shown as a line end).
    screen = BANNER + TURN_PROMPT + b"\n\n"
    for (_, line1, line2, _), (origin, destination) in zip(listed, planets):
        shown = (b"  " + line1).replace(b"\r", b"\n")
        screen += shown + b"\n  " + line2 + planets_text(origin, destination) + b"\n\n"
    screen += b"\n"
    if completed.stdout != screen:
        differs = next((i for i, (a, b) in enumerate(zip(completed.stdout, screen)) if a != b),
                       min(len(completed.stdout), len(screen)))
        problems.append("screen differs at byte %d: found %r, expected %r" % (
            differs, completed.stdout[differs - 80:differs + 80],
            screen[differs - 80:differs + 80]))

    # The database file, read back as CSV.
    rows = list(csv.reader(io.StringIO(database.decode("latin-1"), newline="")))
    if len(rows) != len(listed):
        problems.append("%d database rows for %d listed ships" % (len(rows), len(listed)))
    for row, (ident, _, _, fields), (origin, destination) in zip(rows, listed, planets):
        wanted = [b"%d" % turn] + fields[:8] + [b"%d" % origin, b"%d" % destination, fields[8]]
        if row != [field.decode("latin-1") for field in wanted]:
            problems.append("database row of ship %d: %r, expected %r" % (ident, row, wanted))
            break
    if database and not database.endswith(b"\r\n"):
        problems.append("database file ends in %r" % database[-20:])
    return problems


def read_game(directory, player, turn):
    files = {}
    for file_name in os.listdir(directory):
        with open(os.path.join(directory, file_name), "rb") as f:
            files[file_name] = f.read()
    return files, player, turn


class StressRuns(harness.FarwatcherCase):
    def run_one(self, seed):
        rng = random.Random(seed)
        directory = tempfile.mkdtemp(prefix="farwatcher-stress-")
        if seed < FIRST_SEED + GENERATED_GAMES:
            ships = rng.choice([0, 1, 2, 100, 250, 499, 500])
            subprocess.run([os.environ["FARWATCHER_DEMO_GAME"], directory, "--ships",
                            str(ships), "--seed", str(seed)], check=True)
            with open(os.path.join(directory, "player.dat"), "wb") as f:
                f.write(b"7\r\n")
            game = read_game(directory, 7, rng.randint(1, 500))
        else:
            game = random_game(rng)
        problems = check_game(harness.BINARY, directory, *game)
        if problems:
            return "seed %d (files kept in %s):\n  %s" % (seed, directory, "\n  ".join(problems))
        shutil.rmtree(directory, ignore_errors=True)
        return None

    def test_random_games_keep_the_listing_invariants(self):
        seeds = range(FIRST_SEED, FIRST_SEED + GENERATED_GAMES + RANDOM_GAMES)
        with concurrent.futures.ThreadPoolExecutor(PARALLEL_RUNS) as pool:
            failures = [failure for failure in pool.map(self.run_one, seeds) if failure]
        self.assertEqual(failures, [], "\n".join(failures[:5]))


if __name__ == "__main__":
    harness.main()
