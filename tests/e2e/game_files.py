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
