"""The star map sight<TTT>.svg of --map through whole runs: the demo game's map read as XML,
rendered by a real SVG renderer (rsvg-convert, Debian's librsvg2-bin) and looked at pixel by
pixel; the ships' tracks from the sight files of earlier turns; hostile names; what a run
without --map leaves; a map file that cannot be created.

Where a ship must appear is worked out here from the game's own numbers and the grid the map
draws: the labelled grid lines give the scale and the offset of each axis, the ship's
coordinates (from sight025.db) the spot, the legend the colour of its race.
"""

import html
import json
import math
import os
import re
import shutil
import struct
import subprocess
import xml.etree.ElementTree as ET

import game_files as gf
import harness
from harness import golden
import png_pixels

SVG = "{http://www.w3.org/2000/svg}"
# What the map is made of: no script, no image, no link, no style sheet, no foreign content.
ELEMENTS = {"svg", "title", "rect", "path", "g", "circle", "text", "polyline"}
RSVG = shutil.which("rsvg-convert")
CHROMIUM = shutil.which("chromium")
GRID_LABEL_COLOUR = "#66708a"
MAP_BUDGET = 1_000_000  # bytes of a star map, whatever the game
GAME_FILES = ["hullspec.dat", "planet.nm", "race.nm", "shipxy7.dat", "target7.dat", "xyplan.dat"]


def local(tag):
    return tag[len(SVG):] if tag.startswith(SVG) else tag


def check_self_contained(case, root):
    """Only the map's own elements, and no attribute that runs or fetches anything."""
    case.assertEqual(root.tag, SVG + "svg")
    for element in root.iter():
        case.assertTrue(element.tag.startswith(SVG), element.tag)
        case.assertIn(local(element.tag), ELEMENTS)
        for name, value in element.attrib.items():
            case.assertFalse(name.lower().startswith("on"), name)
            case.assertNotIn("href", name)
            case.assertNotIn("url(", value)


def render(case, svg_path, png_path, width=None):
    if RSVG is None:
        case.skipTest("rsvg-convert is not installed (Debian package librsvg2-bin)")
    command = [RSVG] + (["-w", str(width)] if width else []) + [svg_path, "-o", png_path]
    completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    case.assertEqual(completed.returncode, 0, completed.stderr)
    case.assertEqual(completed.stderr, b"")
    return png_pixels.read(png_path)


# The test page's own script, run by the browser over the map inlined in the page (the map holds
# no script): for every ship's marker and every planet's dot, whether some point of the shape is
# the top element of the shape's own group, the one whose <title> is its tooltip; and where the
# whole picture lies in the window.
HIT_TEST = r"""
const svg = document.querySelector("svg");
function tooltipGroup(element) {
  for (let e = element; e && e !== svg; e = e.parentNode) {
    if (e.tagName === "g" && e.querySelector(":scope > title")) return e;
  }
  return null;
}
function hoverable(shape) {
  const group = tooltipGroup(shape);
  const box = shape.getBBox();
  const toScreen = shape.getScreenCTM();
  const p = svg.createSVGPoint();
  for (let i = 0; i <= 8; i++) {
    for (let j = 0; j <= 8; j++) {
      p.x = box.x + box.width * i / 8;
      p.y = box.y + box.height * j / 8;
      if (!shape.isPointInFill(p) && !shape.isPointInStroke(p)) continue;
      const s = p.matrixTransform(toScreen);
      const top = document.elementFromPoint(s.x, s.y);
      if (top && tooltipGroup(top) === group) return true;
    }
  }
  return false;
}
const result = {ships: 0, planets: 0, missed: [], window: [innerWidth, innerHeight]};
for (const title of svg.querySelectorAll("g > title")) {
  const group = title.parentNode;
  const shape = title.nextElementSibling;
  if (!shape) continue;
  const what = title.textContent.slice(0, title.textContent.startsWith("#") ? 4 : 3);
  if (what.startsWith("#")) result.ships++; else if (/^\d{3}$/.test(what)) result.planets++;
  else continue;
  if (!hoverable(shape)) result.missed.push(what);
}
const viewBox = svg.viewBox.baseVal;
const m = svg.getScreenCTM();
result.picture = [m.e, m.f, m.e + m.a * viewBox.width, m.f + m.d * viewBox.height];
document.getElementById("result").textContent = JSON.stringify(result);
"""


def test_page(svg, script=""):
    """A page of the test's own that shows the map, inlined, as large as the window allows."""
    text = svg.decode("utf-8")
    text = text[text.index("<svg"):]
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
            "html,body{margin:0;height:100%;overflow:hidden;background:#000}"
            "#map{width:100vw;height:100vh}</style></head><body><div id=\"map\">" + text +
            "</div><pre id=\"result\"></pre><script>" + script + "</script></body></html>"
            ).encode("utf-8")


def chromium(case, page_path, size, *options):
    """Debian's chromium, headless, on a page of ours: what it writes on standard output."""
    if CHROMIUM is None:
        case.skipTest("chromium is not installed (Debian package chromium)")
    profile = case.path("chromium-profile")
    command = [CHROMIUM, "--headless", "--disable-gpu", "--no-first-run",
               "--user-data-dir=" + profile, "--window-size=%d,%d" % size]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # chromium refuses root otherwise
    command += list(options) + ["file://" + page_path]
    completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=180)
    case.assertEqual(completed.returncode, 0, completed.stderr[-2000:])
    return completed.stdout


def colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def near(a, b, tolerance=40):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def assert_not_blank(case, picture):
    ground = picture.pixel(0, 0)
    counts = {}
    for pixel in picture.pixels():
        counts[pixel] = counts.get(pixel, 0) + 1
    drawn = picture.width * picture.height - counts[ground]
    case.assertGreater(drawn, picture.width * picture.height // 100, "almost nothing drawn")
    case.assertGreater(len(counts), 50, "hardly any colours")


def grid_axes(case, root):
    """The game-to-pixel mapping that the grid shows: (scale, x offset, y offset) with
    px = x offset + scale * x and py = y offset - scale * y. Each label is paired with the grid
    line nearest to it."""
    lines = [p.get("d") for p in root.iter(SVG + "path") if "V" in p.get("d", "")]
    case.assertEqual(len(lines), 1, "one path holds the grid")
    columns, rows = [], []
    for command in lines[0].split("M")[1:]:
        if "V" in command:
            columns.append(float(command.split()[0]))
        else:
            rows.append(float(command.split("H")[0].split()[1]))

    def nearest(lines, spot):
        line = min(lines, key=lambda at: abs(at - spot))
        case.assertLess(abs(line - spot), 6, "a label beside its grid line")
        return line

    x_pairs, y_pairs = [], []  # (game coordinate, pixel)
    labels = next(g for g in root.iter(SVG + "g") if g.get("fill") == GRID_LABEL_COLOUR)
    for text in labels.iter(SVG + "text"):
        if text.get("text-anchor") == "middle":
            x_pairs.append((int(text.text), nearest(columns, float(text.get("x")))))
        elif text.get("text-anchor") == "end" and text.text.lstrip("-").isdigit():
            y_pairs.append((int(text.text), nearest(rows, float(text.get("y")))))
    case.assertEqual(len(x_pairs), len(columns), "every column labelled")
    case.assertEqual(len(y_pairs), len(rows), "every row labelled")
    case.assertGreaterEqual(len(x_pairs), 2)
    case.assertGreaterEqual(len(y_pairs), 2)
    x_pairs.sort()
    y_pairs.sort()
    scale = (x_pairs[-1][1] - x_pairs[0][1]) / (x_pairs[-1][0] - x_pairs[0][0])
    # North up: the larger y, the higher on the page.
    y_scale = (y_pairs[0][1] - y_pairs[-1][1]) / (y_pairs[-1][0] - y_pairs[0][0])
    case.assertGreater(scale, 0)
    case.assertAlmostEqual(scale, y_scale, delta=1e-3, msg="one scale for both axes")
    x_offset = x_pairs[0][1] - scale * x_pairs[0][0]
    y_offset = y_pairs[0][1] + scale * y_pairs[0][0]
    for value, px in x_pairs:
        case.assertAlmostEqual(px, x_offset + scale * value, delta=0.1)
    for value, py in y_pairs:
        case.assertAlmostEqual(py, y_offset - scale * value, delta=0.1)
    return scale, x_offset, y_offset


def legend_colours(root):
    """Race adjective -> colour, from the legend: a group with the colour, a swatch, the name."""
    colours = {}
    for group in root.iter(SVG + "g"):
        children = list(group)
        if (len(children) == 2 and local(children[0].tag) == "circle"
                and local(children[1].tag) == "text"):
            colours[children[1].text] = group.get("fill")
    return colours


def course_layer(root):
    """The group of the courses, next turns and tracks: no fill, no pointer events."""
    return next(g for g in root.iter(SVG + "g")
                if g.get("pointer-events") == "none" and g.get("fill") == "none")


def track_dots(root):
    """(x, y) -> opacity of every track dot: round-capped strokes of no length, a path per
    colour and age."""
    dots = {}
    for path in course_layer(root).iter(SVG + "path"):
        if path.get("stroke-linecap") != "round":
            continue
        for command in path.get("d").split("M")[1:]:
            x, y = command.replace("h0", "").split()
            dots[(float(x), float(y))] = float(path.get("opacity"))
    return dots


def tooltips(root):
    """Ship id -> its tooltip, and planet number -> its tooltip."""
    ships, planets = {}, {}
    for group in root.iter(SVG + "g"):
        title = group.find(SVG + "title")
        if title is None:
            continue
        if title.text.startswith("#"):
            ships[int(title.text[1:4])] = (title.text, group)
        elif title.text[:3].isdigit():
            planets[int(title.text[:3])] = (title.text, group)
    return ships, planets


def polyline_points(element):
    return [tuple(float(v) for v in pair.split(",")) for pair in element.get("points").split()]


def database_rows(data):
    """id -> fields of sight<TTT>.db (no field of these rows holds a quoted comma but the
    name, which comes last)."""
    rows = {}
    for line in data.decode("latin-1").split("\r\n"):
        if line:
            fields = line.split(",", 11)
            rows[int(fields[1])] = fields
    return rows


def list_earlier_turns(case):
    """The demo game's turns 21 to 24, listed from its turn directories as tools/run-demo lists
    them: their sight<TTT>.db files are the history that the map's tracks come from."""
    for turn in (21, 22, 23, 24):
        result = case.run_program(None, ["--player", "7", "--turn", str(turn), "turn%d" % turn])
        case.assertEqual(result.status, 0, result.stdout[-300:])


class DemoMap(harness.FarwatcherCase):
    def setUp(self):
        super().setUp()
        subprocess.run([os.environ["FARWATCHER_DEMO_GAME"], self.directory], check=True)
        list_earlier_turns(self)
        self.result = self.run_program(b"7\n25\n", args=["--map"])
        self.assertEqual(self.result.status, 0)

    def test_every_marker_and_planet_can_be_hovered_in_a_browser(self):
        page = self.path("page.html")
        self.write("page.html", test_page(self.result.file("sight025.svg"), HIT_TEST))
        for size in ((1366, 768), (1000, 1100)):
            with self.subTest(window=size):
                dom = chromium(self, page, size, "--dump-dom")
                found = re.search(rb'<pre id="result">([^<]*)</pre>', dom)
                self.assertIsNotNone(found, dom[-500:])
                result = json.loads(html.unescape(found.group(1).decode("utf-8")))
                self.assertEqual((result["ships"], result["planets"]), (18, 500))
                self.assertEqual(result["missed"], [], "covered: no tooltip there")
                # The whole picture in the window, and filling it along one side.
                width, height = result["window"]
                left, top, right, bottom = result["picture"]
                self.assertGreaterEqual(min(left, top), -0.5, result)
                self.assertLessEqual(right, width + 0.5, result)
                self.assertLessEqual(bottom, height + 0.5, result)
                self.assertTrue(abs(right - left - width) < 1 or abs(bottom - top - height) < 1,
                                result)

    def test_a_browser_shows_the_map(self):
        self.write("shown.html", test_page(self.result.file("sight025.svg")))
        shot = self.path("shot.png")
        chromium(self, self.path("shown.html"), (1366, 768), "--screenshot=" + shot,
                 "--hide-scrollbars")
        picture = png_pixels.read(shot)
        self.assertEqual((picture.width, picture.height), (1366, 768))
        assert_not_blank(self, picture)

    def test_the_new_things_of_turn_25(self):
        root = ET.fromstring(self.result.file("sight025.svg"))
        ships, planets = tooltips(root)
        colours = legend_colours(root)
        new = sorted(ship for ship, (text, _) in ships.items() if "\nnew this turn" in text)
        self.assertEqual(new, [31, 133, 260])
        for ship in new:
            self.assertEqual(local(ships[ship][1][-1].tag), "circle", "the badge")
        self.assertIn("\nturned from 90 to 135 since turn 24", ships[63][0])
        self.assertEqual([ship for ship, (text, _) in ships.items() if "turned from" in text],
                         [63])
        # Stationary: hollow squares, whatever the heading (455 and 170 show 0, 3 none).
        squares = sorted(ship for ship, (_, group) in ships.items()
                         if local(group[1].tag) == "rect" and group[1].get("fill") == "none")
        self.assertEqual(squares, [3, 170, 212, 260, 455])
        # Planet 138: ship 7 arrives next turn, ship 120 the turn after; the ring in 7's colour.
        text, group = planets[138]
        self.assertEqual(text.split("\n")[1:], [
            "#007 Vessiri PALE HERON TRANSPORT, 180kt, in 1 turn",
            "#120 Tessaline FENLIGHT CORVETTE, 75kt, in 2 turns"])
        self.assertEqual(group[-1].get("stroke"), colours["Vessiri"])
        # Ship 44, far out east: a chevron on the frame's right edge, pointing out.
        frame = next(r for r in root.iter(SVG + "rect") if r.get("x") == "48.0")
        right = float(frame.get("x")) + float(frame.get("width"))
        chevron = ships[44][1][1]
        self.assertEqual(local(chevron.tag), "path")
        tip, notch = (tuple(float(v) for v in point.split())
                      for point in chevron.get("d")[1:-1].split("L")[0:3:2])
        self.assertLess(right - tip[0], 5)
        self.assertGreater(tip[0], notch[0])
        labels = [t.text for t in root.iter(SVG + "text") if (t.text or "").startswith("#044")]
        self.assertEqual(labels, ["#044 10450,987"])

    def test_the_listing_stays_as_without_the_map(self):
        self.assertEqual(self.result.stdout, golden("screen.out"))
        self.assertEqual(self.result.file("sight025.txt"), golden("sight025.txt"))
        self.assertEqual(self.result.file("sight025.db"), golden("sight025.db"))

    def test_the_same_bytes_on_every_run_and_host(self):
        self.assertEqual(self.result.file("sight025.svg"), golden("sight025.svg"))
        again = self.run_program(b"25\n", args=["--map"])
        self.assertEqual(again.file("sight025.svg"), golden("sight025.svg"))

    def test_parses_as_a_self_contained_svg(self):
        data = self.result.file("sight025.svg")
        self.assertLess(len(data), 1024 * 1024)
        root = ET.fromstring(data)
        check_self_contained(self, root)
        self.assertEqual(root.get("version"), "1.1")
        self.assertEqual(root.find(SVG + "title").text,
                         "Turn 25, player 7: 18 foreign ships, 3 new")
        self.assertEqual(len([t for t in root.iter(SVG + "text") if t.text.startswith("#")]),
                         18, "an id label per listed ship")
        self.assertEqual(
            sorted(legend_colours(root)),
            sorted(["Ostmeran", "Vessiri", "Brannock", "Tessaline", "Marrowan", "Corvathi",
                    "Lumenite", "Sable", "Quillan", "Pellucid"]),
            "the races of the listed ships, not the player's own")

    def test_tooltip_holds_the_listing_entry_and_the_turns_to_go(self):
        root = ET.fromstring(self.result.file("sight025.svg"))
        titles = {}
        for group in root.iter(SVG + "g"):
            title = group.find(SVG + "title")
            if title is not None and title.text.startswith("#"):
                titles[int(title.text[1:4])] = title.text
        self.assertEqual(len(titles), 18)
        report = self.result.file("sight025.txt").decode("latin-1").split("\r\n")
        first = next(i for i, line in enumerate(report) if line.startswith("   #007 "))
        entry = [line[3:] for line in report[first:first + 2]]
        # Ship 7 at 1971,1472, warp 9, flies to planet 138: the distance over 81, rounded up.
        coordinates = self.result.file("xyplan.dat")
        x, y = struct.unpack_from("<hh", coordinates, 6 * (138 - 1))
        turns = math.ceil(math.hypot(x - 1971, y - 1472) / 81)
        names = self.result.file("planet.nm")
        name_138 = names[20 * 137:20 * 138].decode("latin-1").rstrip()
        name_112 = names[20 * 111:20 * 112].decode("latin-1").rstrip()
        self.assertEqual(titles[7], "\n".join(entry) + "\n\nFrom 112 %s\nTo 138 %s in %d turn%s"
                         % (name_112, name_138, turns, "" if turns == 1 else "s"))
        # Ship 44 lies far out beyond the planets: the map says where.
        self.assertIn("\n\nBeyond the map's edge, at 10450,987", titles[44])

    def test_ships_show_in_their_race_colour_where_the_game_has_them(self):
        png = self.path("map.png")
        svg_path = self.path("sight025.svg")
        picture = render(self, svg_path, png)
        root = ET.parse(svg_path).getroot()
        # The size of the window it is shown in; without one, the viewBox's units as pixels.
        self.assertEqual((root.get("width"), root.get("height")), ("100%", "100%"))
        self.assertEqual(root.get("viewBox"), "0 0 1000 %d" % picture.height)
        self.assertEqual(picture.width, 1000)
        assert_not_blank(self, picture)
        scale, x_offset, y_offset = grid_axes(self, root)
        colours = legend_colours(root)
        rows = database_rows(self.result.file("sight025.db"))
        for ship in (7, 12, 19, 63, 88, 101, 170):
            with self.subTest(ship=ship):
                race, x, y = rows[ship][2], int(rows[ship][3]), int(rows[ship][4])
                px, py = x_offset + scale * x, y_offset - scale * y
                expected = colour(colours[race])
                spots = [picture.pixel(round(px) + dx, round(py) + dy)
                         for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
                self.assertTrue(any(near(spot, expected) for spot in spots),
                                "ship %d (%s) at %.1f,%.1f: %s, not %s"
                                % (ship, race, px, py, spots, expected))
        # Different races, different colours.
        self.assertEqual(len(set(colours.values())), len(colours))

    def test_renders_1000_pixels_wide_without_a_width(self):
        picture = render(self, self.path("sight025.svg"), self.path("plain.png"))
        self.assertEqual(picture.width, 1000)

    def test_renders_at_the_readme_width(self):
        picture = render(self, self.path("sight025.svg"), self.path("small.png"), width=1000)
        self.assertEqual(picture.width, 1000)
        assert_not_blank(self, picture)

    def test_tracks_run_through_the_earlier_positions(self):
        root = ET.fromstring(self.result.file("sight025.svg"))
        scale, x_offset, y_offset = grid_axes(self, root)
        spot = lambda x, y: (x_offset + scale * x, y_offset - scale * y)
        earlier = {turn: database_rows(self.result.file("sight%03d.db" % turn))
                   for turn in (21, 22, 23, 24)}
        now = database_rows(self.result.file("sight025.db"))
        # Each track ends at its ship; find it by that end. Ship 44 and its track lie far out
        # beyond the frame, which cuts every line: nothing of the track is left.
        tracks = {}
        for line in course_layer(root).iter(SVG + "polyline"):
            points = polyline_points(line)
            ends = [ship for ship, row in now.items()
                    if math.dist(points[-1], spot(int(row[3]), int(row[4]))) < 0.3]
            self.assertEqual(len(ends), 1, points)
            self.assertNotIn(ends[0], tracks)
            tracks[ends[0]] = (points, line)
        # Every listed ship that an earlier file lists has a track, and only those.
        self.assertEqual(sorted(tracks), sorted(ship for ship in now if ship != 44
                                                and any(ship in rows for rows in earlier.values())))
        for ship in (12, 401, 63, 44):
            with self.subTest(ship=ship):
                expected = [spot(int(rows[ship][3]), int(rows[ship][4]))
                            for turn, rows in sorted(earlier.items()) if ship in rows]
                if ship == 44:
                    self.assertGreater(len(expected), 0)
                    self.assertNotIn(ship, tracks)
                    continue
                points, line = tracks[ship]
                self.assertEqual(len(points), len(expected) + 1)
                for got, want in zip(points, expected):
                    self.assertLess(math.dist(got, want), 0.3, (got, want))
        # Ship 401 was missed in turns 23 and 24: two dots, the older one fainter.
        dots = track_dots(root)
        older, newer = ([opacity for at, opacity in dots.items() if math.dist(at, spot(x, y)) < 0.3]
                        for x, y in ((1819, 1836), (1749, 1877)))
        self.assertEqual((len(older), len(newer)), (1, 1))
        self.assertLess(older[0], newer[0])

    def test_track_dots_show_in_the_race_colour(self):
        svg_path = self.path("sight025.svg")
        picture = render(self, svg_path, self.path("map.png"))
        root = ET.parse(svg_path).getroot()
        scale, x_offset, y_offset = grid_axes(self, root)
        colours = legend_colours(root)
        ground = picture.pixel(0, 0)
        # The newest dot of each (turn 24), least faded; ship 12 flew north until turn 24.
        rows = database_rows(self.result.file("sight024.db"))
        for ship in (12, 19, 101):
            with self.subTest(ship=ship):
                race, x, y = rows[ship][2], int(rows[ship][3]), int(rows[ship][4])
                px, py = x_offset + scale * x, y_offset - scale * y
                race_colour = colour(colours[race])
                # Mostly the race's colour over the dark ground.
                expected = tuple(round(0.8 * c + 0.2 * g) for c, g in zip(race_colour, ground))
                spots = [picture.pixel(round(px) + dx, round(py) + dy)
                         for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
                self.assertTrue(any(near(spot, expected) for spot in spots),
                                "ship %d (%s) at turn 24, %.1f,%.1f: %s, not %s"
                                % (ship, race, px, py, spots, expected))


class TrackHistory(harness.FarwatcherCase):
    """Which sight files the tracks come from: the ten turns before the map's, whatever else the
    directory holds; a file with a row that does not read is noted and its other rows drawn."""

    @staticmethod
    def row(turn, x, y, warp=b"8"):
        return b"%d,12,Brannock,%d,%d,%s,0,2450,LOWTIDE FREIGHTER,0,0,Brine Merchant\r\n" % (
            turn, x, y, warp)

    def test_the_ten_turns_before_and_the_rows_that_read(self):
        subprocess.run([os.environ["FARWATCHER_DEMO_GAME"], self.directory], check=True)
        self.write("sight014.db", self.row(14, 1000, 1000))  # eleven turns before: too old
        self.write("SIGHT015.DB", self.row(15, 1100, 1500))
        self.write("sight020.db", self.row(20, 1300, 1700) + self.row(20, 1350, 1750, b"fast"))
        self.write("sight026.db", self.row(26, 2000, 2000))  # after the map's turn
        self.write("sight025.db", self.row(25, 2500, 2500))  # this turn's, written anew
        result = self.run_with_stderr(b"7\n25\n", args=["--map"])
        self.assertEqual(result.status, 0)
        # Once for the file, as --track says it (the reason is the history reader's own).
        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
        self.assertTrue(result.stderr.startswith(
            b"farwatcher: sight020.db: 1 row skipped, the first on line 2: "), result.stderr)
        self.assertEqual(result.stdout, golden("screen.out"))
        root = ET.fromstring(result.file("sight025.svg"))
        scale, x_offset, y_offset = grid_axes(self, root)
        lines = [polyline_points(line) for line in course_layer(root).iter(SVG + "polyline")]
        self.assertEqual(len(lines), 1, "ship 12 alone has earlier sightings")
        expected = [(x_offset + scale * x, y_offset - scale * y)
                    for x, y in ((1100, 1500), (1300, 1700), (1462, 1838))]
        self.assertEqual(len(lines[0]), len(expected))
        for got, want in zip(lines[0], expected):
            self.assertLess(math.dist(got, want), 0.3, (got, want))
        for name, turn in (("sight014.db", 14), ("SIGHT015.DB", 15), ("sight026.db", 26)):
            self.assertTrue(result.file(name).startswith(b"%d,12," % turn), "left as it was")


class HostileNames(harness.FarwatcherCase):
    """Names that are markup, references, the end of a CDATA section, or control bytes."""

    def write_game(self):
        names = ["Planet %d" % n for n in range(1, 501)]
        names[0] = b"<script>x</script>"
        names[1] = b"&amp; ]]> \x01\x1b[2J"
        self.write("hullspec.dat", gf.hullspec([b"<svg onload=alert(1)>", b"]]><!--"]))
        self.write("planet.nm", gf.planet_names(names))
        self.write("xyplan.dat", gf.planet_coordinates({1: (1000, 1000), 2: (3000, 3000)}))
        self.write("race.nm", gf.race_names({3: "<b>&lt;", 5: "\"'></g>"}))
        self.write("player.dat", b"7\r\n")
        self.write("target7.dat", gf.targets([
            (7, 3, 9, 1500, 1500, 1, 45, b"<script>alert(1)</s"),
            (8, 5, 0, 1000, 1000, 2, -1, b"]]>\x00\x07\x0a\x0d\x1b&#0;"),
            (9, 5, 3, 2000, 2000, 2, 90, b"\xff\xfe<![CDATA[&"),
        ]))
        self.write("shipxy7.dat", gf.positions({7: (1500, 1500, 3, 100), 8: (1000, 1000, 5, 50),
                                                9: (2000, 2000, 5, 70)}))

    def test_the_map_stays_a_picture_with_the_names_as_text(self):
        self.write_game()
        result = self.run_program(b"25\n", args=["--map"])
        self.assertEqual(result.status, 0)
        data = result.file("sight025.svg")
        self.assertNotIn(b"<script", data)
        self.assertNotIn(b"<svg onload", data)
        self.assertNotIn(b"<!--", data)
        self.assertNotIn(b"\x1b", data)
        root = ET.fromstring(data)
        check_self_contained(self, root)
        titles = [t.text for t in root.iter(SVG + "title")]
        self.assertTrue(any(t.startswith("#007 <b>&lt;") and "<svg onload=alert(1)>" in t
                            and "<script>alert(1)</s" in t for t in titles), titles)
        # The bytes as their code page 437 characters: 0 a space, 7 a bullet, 10 and 13 their
        # glyphs, 27 an arrow, 255 a no-break space, 254 a square.
        self.assertTrue(any("]]> \u2022\u25d9\u266a\u2190&#0;" in t for t in titles), titles)
        self.assertTrue(any("\u00a0\u25a0<![CDATA[&" in t for t in titles), titles)
        self.assertIn("001 <script>x</script>\n#008 \"'></g> ]]><!--, 50kt, in 0 turns", titles)
        self.assertIn("002 &amp; ]]> \u263a\u2190[2J", titles)
        self.assertIn("\"'></g>", [t.text for t in root.iter(SVG + "text")])
        picture = render(self, self.path("sight025.svg"), self.path("map.png"), width=400)
        assert_not_blank(self, picture)


class ByteBudget(harness.FarwatcherCase):
    """The largest map a game can make stays under MAP_BUDGET bytes: 500 ships on one line
    between two planets, each with its origin, destination, next turn and ten earlier turns of
    track, every text of the game made of the characters that cost the most to escape."""

    def check_worst_case(self, marks):
        for name, data in gf.worst_map_game(marks=marks).items():
            self.write(name, data)
        result = self.run_program(b"25\n", args=["--map"])
        self.assertEqual(result.status, 0, result.stdout[-500:])
        data = result.file("sight025.svg")
        self.assertLess(len(data), MAP_BUDGET)
        root = ET.fromstring(data)
        check_self_contained(self, root)
        ships, planets = tooltips(root)
        self.assertEqual(len(ships), 500)
        # Every ship on its way from planet 1 to planet 2, the names whole.
        name = gf.quote_text(20, 7 * 499 + 1, marks).decode("latin-1")
        self.assertTrue(ships[500][0].endswith(
            "\n\nFrom 001 %s\nTo 002 %s in 1 turn"
            % (gf.quote_text(20, 1, marks).decode(), gf.quote_text(20, 2, marks).decode())),
            ships[500][0][-200:])
        self.assertIn(name, ships[500][0])
        self.assertTrue(planets[2][0].endswith("\nand 480 more"), planets[2][0][-200:])
        self.assertEqual(len(track_dots(root)), 5000)
        assert_not_blank(self, render(self, self.path("sight025.svg"), self.path("worst.png")))
        return len(data)

    def test_quotes_and_ampersands(self):
        self.check_worst_case(gf.QUOTES)

    def test_ampersands_alone(self):
        # '&' takes five bytes, the most of any character: the costliest names of all.
        self.check_worst_case(b"&")


class FilesOfARun(harness.FarwatcherCase):
    def demo(self):
        subprocess.run([os.environ["FARWATCHER_DEMO_GAME"], self.directory], check=True)
        self.write("player.dat", b"7\r\n")

    def test_without_the_map_a_run_leaves_the_files_it_always_left(self):
        self.demo()
        self.write("sight024.svg", b"an older map")
        self.write("sight025.svg", b"not this run's")
        result = self.run_program(b"25\n")
        self.assertEqual(result.status, 0)
        self.assertEqual(sorted(os.listdir(self.directory)),
                         sorted(GAME_FILES + ["player.dat", "sight024.svg", "sight025.svg",
                                              "sight025.db", "sight025.txt"]
                                + [d for d in os.listdir(self.directory) if d.startswith("turn")]))
        self.assertEqual(result.file("sight025.svg"), b"not this run's")
        self.assertEqual(result.file("sight024.svg"), b"an older map")

    def test_the_map_is_one_more_file_and_replaces_an_old_one(self):
        self.demo()
        self.write("sight025.svg", b"x" * 200000)
        before = set(os.listdir(self.directory))
        result = self.run_program(b"25\n", args=["--map"])
        self.assertEqual(result.status, 0)
        self.assertEqual(set(os.listdir(self.directory)) - before, {"sight025.db", "sight025.txt"})
        self.assertTrue(result.file("sight025.svg").startswith(b"<?xml "))
        self.assertTrue(result.file("sight025.svg").endswith(b"</svg>\r\n"))

    def test_a_map_that_cannot_be_created_is_a_file_error(self):
        self.demo()
        os.mkdir(self.path("sight025.svg"))
        self.write("sight025.db", b"an earlier run's rows")
        self.write("sight025.txt", b"an earlier run's report")
        before = sorted(os.listdir(self.directory))
        result = self.run_program(b"25\n", args=["--map"])
        self.assertEqual(result.status, 1)
        self.assertTrue(result.stdout.endswith(
            b"*** PROGRAM ERROR ***\n\n\n\a\nPROBLEMS ACCESSING FILE: sight025.svg\n"
            b"ERROR CODE:  75    (See Basic Manual, p. 392)\n"), result.stdout)
        self.assertNotIn(b"#007", result.stdout, "nothing listed")
        # The failed run leaves the earlier run's outputs whole, and nothing of its own.
        self.assertEqual(result.file("sight025.db"), b"an earlier run's rows")
        self.assertEqual(result.file("sight025.txt"), b"an earlier run's report")
        self.assertEqual(sorted(os.listdir(self.directory)), before)


if __name__ == "__main__":
    harness.main()
