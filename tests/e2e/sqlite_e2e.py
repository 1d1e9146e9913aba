"""The demo game's database rows loaded into SQLite and read with Python's csv module, by the
recipes that doc/files.md shows: the code blocks are taken from that page itself, so that what
it tells a user to type is what runs here, and the man page's table must be the page's. Needs
the sqlite3 program; without it the whole suite is skipped, the Python case too, so that CTest
shows it skipped rather than passed."""

import os
import re
import sqlite3
import subprocess
import sys

import harness

SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The page of the recipes, and its section that holds them.
RECIPES_PAGE = os.path.join("doc", "files.md")
RECIPES_SECTION = "## Loading sight<TTT>.db into SQLite or Python"

# Ship 7's name with a code page 437 é (byte 130) in place of its "a": the demo game's names are
# ASCII, and a name with a byte above 127 is what a UTF-8 reader trips over.
DEMO_NAME = b"Pale Kestrel"
HIGH_BYTE_NAME = b"P\x82le Kestrel"


def code_blocks(text):
    """The indented code blocks of Markdown text, each without its indent, as a list of lines."""
    blocks, block = [], []
    for line in text.splitlines() + ["(end)"]:
        if line.startswith("    ") or (block and not line.strip()):
            block.append(line[4:])
        elif block:
            while not block[-1]:
                block.pop()
            blocks.append(block)
            block = []
    return blocks


def recipe_block(first_line):
    """The code block of the recipes' section on loading the database file that starts with
    `first_line`, as text ending in a line end."""
    with open(os.path.join(SOURCES, RECIPES_PAGE), encoding="utf-8") as f:
        page = f.read()
    start = page.find("\n" + RECIPES_SECTION + "\n")
    if start < 0:
        raise AssertionError("%s has no section %r" % (RECIPES_PAGE, RECIPES_SECTION))
    end = page.find("\n## ", start + 1)
    blocks = code_blocks(page[start:end if end >= 0 else len(page)])
    for block in blocks:
        if block[0].startswith(first_line):
            return "\n".join(block) + "\n"
    raise AssertionError("%s, section %r, has no code block that starts with %r" %
                         (RECIPES_PAGE, RECIPES_SECTION, first_line))


def words(text):
    return " ".join(text.split())


SQLITE3 = harness.requires_tool("sqlite3", "apt-get install sqlite3")

# The rows of the demo game's turns 24 and 25, as the recipes' page says.
ROWS = {24: 14, 25: 18}


@SQLITE3
class DocumentedRecipe(harness.FarwatcherCase):
    """The demo game, with ship 7's name given a high byte, listed for turns 24 and 25 as
    tools/run-demo lists them: turn 24 from its own folder of turn files, then turn 25."""

    def setUp(self):
        super().setUp()
        self.demo_game()
        for target in ("turn24/target7.dat", "target7.dat"):
            with open(self.path(target), "rb") as f:
                data = f.read()
            self.assertEqual(data.count(DEMO_NAME), 1, target)
            self.write(target, data.replace(DEMO_NAME, HIGH_BYTE_NAME))
        self.rows = {}
        for turn, directory in ((24, ["turn24"]), (25, [])):
            result = self.run_program(None, ["--player", "7", "--turn", str(turn), *directory])
            self.assertEqual(result.status, 0)
            self.rows[turn] = result.file("sight%03d.db" % turn).split(b"\r\n")[:-1]
        self.assertEqual({turn: len(rows) for turn, rows in self.rows.items()}, ROWS)
        self.assertEqual(len(self.rows[25]), harness.golden("sight025.db").count(b"\r\n"))

    def sqlite(self, script):
        completed = subprocess.run(["sqlite3", "sightings.sqlite"], input=script.encode(),
                                   cwd=self.directory, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(completed.stderr, b"")
        self.assertEqual(completed.returncode, 0)
        return completed.stdout


class SqliteRecipe(DocumentedRecipe):
    def ids(self, turn):
        return [int(row.split(b",")[1]) for row in self.rows[turn]]

    def test_table_and_imports_load_every_row_with_its_twelve_values(self):
        self.sqlite(recipe_block("CREATE TABLE sighting ("))
        database = sqlite3.connect(self.path("sightings.sqlite"))
        database.text_factory = bytes
        try:
            rows = database.execute("SELECT * FROM sighting ORDER BY turn, id").fetchall()
        finally:
            database.close()
        by_turn = {turn: {row[1]: row for row in rows if row[0] == turn} for turn in ROWS}
        self.assertEqual(len(rows), sum(ROWS.values()))
        for turn, ships in by_turn.items():
            self.assertEqual(list(ships), self.ids(turn))
        # The typed columns hold numbers; a heading the game does not give stays text.
        for row in rows:
            self.assertEqual(len(row), 12)
            for column in (0, 1, 3, 4, 5, 7, 9, 10):
                self.assertIsInstance(row[column], int, row)
            self.assertTrue(isinstance(row[6], int) or row[6] == b"???", row)
            for value in row:
                self.assertFalse(isinstance(value, bytes) and b"\r" in value, row)
        # Quoted fields come back whole, the name's bytes as they are in the file.
        ships = by_turn[25]
        self.assertEqual(ships[19][11], b"Tar, Feather")
        self.assertEqual(ships[25][11], b'The "Gull"')
        self.assertEqual(ships[455][8], b"LARKSPUR ESCORT, MK II")
        self.assertEqual(ships[7][11], HIGH_BYTE_NAME)
        self.assertEqual(ships[31][11], b"Quiet Otter")
        self.assertEqual(ships[212][11], b"")
        self.assertEqual(ships[133][8], b"")
        self.assertEqual(ships[44][3:7], (10450, 987, 6, b"???"))
        self.assertEqual(by_turn[24][19][11], b"Tar, Feather")
        self.assertEqual(by_turn[24][7][11], HIGH_BYTE_NAME)
        # Every row of turn 25 carries the values that the screen listing shows for the ship.
        screen = harness.golden("screen.out")
        for ship_id, row in ships.items():
            self.assertIn(b"#%03d " % ship_id, screen)
            self.assertIn(b"%5dkt" % row[7], screen)

    def test_query_joins_the_two_turns(self):
        self.sqlite(recipe_block("CREATE TABLE sighting ("))
        lines = self.sqlite(recipe_block(".mode column")).splitlines()
        self.assertEqual(lines[0].split()[:2], [b"id", b"name"])
        body = {int(line.split()[0]): line for line in lines[2:]}
        self.assertEqual(len(body), len(lines) - 2, "a ship on more than one line")
        self.assertEqual(list(body), [i for i in self.ids(24) if i in self.ids(25)])
        self.assertIn(b"Tar, Feather", body[19])
        self.assertIn(b'The "Gull"', body[25])
        # Where the ship was in turn 24, then where it was in turn 25, its warp and heading.
        self.assertEqual(body[7].split()[-6:], [b"1914", b"1415", b"1971", b"1472", b"9", b"45"])
        self.assertEqual(body[44].split()[-6:],
                         [b"10414", b"987", b"10450", b"987", b"6", b"???"])


class PythonRecipe(DocumentedRecipe):
    def test_csv_reader_gives_every_row_with_the_names_as_code_page_437(self):
        environment = dict(os.environ, PYTHONIOENCODING="utf-8")
        completed = subprocess.run([sys.executable, "-c", recipe_block("import csv")],
                                   cwd=self.directory, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=environment, timeout=60)
        self.assertEqual(completed.stderr, b"")
        lines = completed.stdout.decode("utf-8").splitlines()
        self.assertEqual(len(lines), ROWS[25])
        self.assertIn("7 1971 1472 P\u00e9le Kestrel", lines)
        self.assertIn("19 2146 2295 Tar, Feather", lines)
        self.assertIn('25 1662 1268 The "Gull"', lines)
        self.assertIn("212 1030 2258 ", lines)


@SQLITE3
class ManPageRecipe(harness.FarwatcherCase):
    def test_man_page_creates_the_recipes_table(self):
        with open(os.path.join(SOURCES, "doc", "farwatcher.1"), encoding="utf-8") as f:
            page = f.read()
        typed = [re.sub(r"^(sqlite|   \.\.\.)> ", "", line) for line in page.splitlines()
                 if re.match(r"(sqlite|   \.\.\.)> ", line)]
        self.assertTrue(typed, "the man page shows no sqlite3 session")
        self.assertEqual(words("\n".join(typed).replace("\\-", "-")),
                         words(recipe_block("CREATE TABLE sighting (")))


if __name__ == "__main__":
    harness.main()
