"""A small writer of the game's files for end-to-end fixtures.

Every field is put at its byte offset here, independently of the program's readers: numbers are
16-bit signed little-endian, names fixed-width byte fields padded with spaces (or given whole).
"""

import struct


def field(text, width, fill=b" "):
    data = text if isinstance(text, bytes) else text.encode("latin-1")
    return (data + fill * width)[:width]


def hullspec(names):
    """Records of 60 bytes: a 30-byte name and 30 bytes of other data."""
    return b"".join(field(name, 30) + bytes(range(30)) for name in names)


def planet_names(names):
    return b"".join(field(name, 20) for name in names)


def planet_coordinates(coordinates):
    """coordinates: planet number -> (x, y); 500 records of 6 bytes."""
    data = bytearray(6 * 500)
    for number, (x, y) in coordinates.items():
        struct.pack_into("<hhh", data, 6 * (number - 1), x, y, 0)
    return bytes(data)


def race_names(adjectives):
    """adjectives: race number -> adjective; full and short names are made from it."""
    full = bytearray(b" " * 330)
    short = bytearray(b" " * 220)
    adjective = bytearray(b" " * 132)
    for race, text in adjectives.items():
        full[30 * (race - 1):30 * race] = field("The %s Union" % text, 30)
        short[20 * (race - 1):20 * race] = field("%ss" % text, 20)
        adjective[12 * (race - 1):12 * race] = field(text, 12)
    return bytes(full + short + adjective)


def targets(records, count=None):
    """records: (id, owner, warp, x, y, hull, heading, name) tuples; name is 20 bytes."""
    data = struct.pack("<h", len(records) if count is None else count)
    for ship_id, owner, warp, x, y, hull, heading, name in records:
        data += struct.pack("<7h", ship_id, owner, warp, x, y, hull, heading)
        data += field(name, 20)
    return data


def positions(records):
    """records: ship id -> (x, y, owner, mass); 500 records of 8 bytes."""
    data = bytearray(8 * 500)
    for ship_id, (x, y, owner, mass) in records.items():
        struct.pack_into("<4h", data, 8 * (ship_id - 1), x, y, owner, mass)
    return bytes(data)


QUOTES = b"\"'&"


def quote_text(width, start, marks=QUOTES):
    """A text of `width` bytes made of `marks` (by default the three characters that markup
    gives a meaning to in attribute values and references: '"', "'" and '&'), in a mix that
    `start` shifts."""
    return bytes(marks[(start + i * (1 + start % 2)) % len(marks)] for i in range(width))


def sight_field(value):
    """A field of a sight<TTT>.db row, quoted where it holds a quote, a comma or a line end."""
    data = value if isinstance(value, bytes) else str(value).encode("latin-1")
    if any(c in data for c in b"\",\r\n"):
        return b'"' + data.replace(b'"', b'""') + b'"'
    return data


WORST_MAP_TURN = 25
WORST_MAP_WARP = 23  # 529 a turn; both planets within 2 x 529 of every ship


def worst_map_game(earlier_turns=10, marks=QUOTES):
    """The star map's largest case: file name -> bytes. 500 foreign ships of player 7's turn 25
    on one east-west line between planet 1 (1000,2000) and planet 2 (2000,2000), all flying
    east, so that each has planet 1 as its origin and planet 2 as its destination; the sight
    files of the `earlier_turns` turns before, every ship in each, a turn's flight further west;
    and every race adjective, hull name, ship name and planet name made of `marks` ('"', "'"
    and '&' unless told), each different where the marks allow. The other 498 planets lie on a grid north of the line, too far off it to
    be anyone's origin or destination."""
    owners = [race for race in range(1, 12) if race != 7]
    adjectives = {race: quote_text(12, race, marks) for race in range(1, 12)}
    hulls = [quote_text(30, k, marks) for k in range(200)]
    coordinates = {1: (1000, 2000), 2: (2000, 2000)}
    for n in range(3, 501):
        coordinates[n] = (1000 + (n - 3) % 25 * 80, 2150 + (n - 3) // 25 * 45)
    names = [quote_text(20, n, marks) for n in range(1, 501)]
    ships = []
    for i in range(500):
        ship_id = i + 1
        owner = owners[i % len(owners)]
        ships.append((ship_id, owner, WORST_MAP_WARP, 1001 + 2 * i, 2000, 1 + i % 199, 90,
                      quote_text(20, 7 * i + 1, marks), 100 + i))
    files = {
        "hullspec.dat": hullspec(hulls),
        "planet.nm": planet_names(names),
        "xyplan.dat": planet_coordinates(coordinates),
        "race.nm": race_names(adjectives),
        "player.dat": b"7\r\n",
        "target7.dat": targets([s[:8] for s in ships]),
        "shipxy7.dat": positions({s[0]: (s[3], s[4], s[1], s[8]) for s in ships}),
    }
    step = WORST_MAP_WARP * WORST_MAP_WARP
    for back in range(1, earlier_turns + 1):
        turn = WORST_MAP_TURN - back
        rows = []
        for ship_id, owner, warp, x, y, hull, heading, name, mass in ships:
            fields = [turn, ship_id, adjectives[owner], x - step * back, y, warp, heading, mass,
                      hulls[hull], 1, 2, name]
            rows.append(b",".join(sight_field(value) for value in fields) + b"\r\n")
        files["sight%03d.db" % turn] = b"".join(rows)
    return files
