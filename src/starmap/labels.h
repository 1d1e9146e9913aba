#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Where the star map's labels go: each label tries a few spots around the thing it names and
// takes the first that overlaps nothing placed before it, so that no label hides another label,
// a ship's marker or a planet's dot.
namespace farwatcher::starmap {

// A rectangle of the picture, in pixels: x to the right, y down the page.
struct Box {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  // Touching edges do not overlap.
  bool Overlaps(const Box& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
  bool Inside(const Box& outer) const {
    return left >= outer.left && right <= outer.right && top >= outer.top && bottom <= outer.bottom;
  }
};

// The square of half-side `half` around (x, y).
inline Box BoxAround(double x, double y, double half) {
  return {x - half, y - half, x + half, y + half};
}

enum class Anchor { start, middle, end };  // as SVG's text-anchor

// A label: its text and where SVG's <text> puts it.
struct Label {
  std::string_view text;
  double x = 0;
  double baseline = 0;
  Anchor anchor = Anchor::start;
};

// The box that a label of digits, '#', ',', '-' and spaces takes at `fontSize` pixels, with half
// a pixel to spare all round. The widths are those of the usual sans-serif faces' widest digits
// (DejaVu Sans, which Debian's renderers fall back on), so the real text fits inside.
Box LabelBox(const Label& label, double fontSize);

// The spots tried for a label around a thing, in the order tried, each with its box (the same
// bits as LabelBox of its label). They share three places across (to the right of the thing, to
// its left, centred on it) and three down (level with it, above, below), each worked out once;
// a spot's label is formed from its two when it is asked for, as only the one chosen is.
struct LabelSpotList {
  static constexpr std::size_t kCount = 8;
  static constexpr std::size_t size() { return kCount; }
  // The place across and the place down of each spot, and the anchor of each place across.
  static constexpr std::array<std::uint8_t, kCount> kAcross = {0, 1, 2, 2, 0, 1, 0, 1};
  static constexpr std::array<std::uint8_t, kCount> kDown = {0, 0, 1, 2, 1, 1, 2, 2};
  static constexpr std::array<Anchor, 3> kAnchors = {Anchor::start, Anchor::end, Anchor::middle};

  std::string_view text;
  std::array<double, 3> xs;         // where the text is anchored across
  std::array<double, 3> baselines;  // and its baseline down
  std::array<Box, kCount> boxes;

  // The label of spot i.
  Label operator[](std::size_t i) const {
    return {text, xs[kAcross[i]], baselines[kDown[i]], kAnchors[kAcross[i]]};
  }
};

// The spots tried for a label of `text` at `fontSize` around a thing at (x, y) that takes
// `clearance` pixels each way, in the order tried: right, left, above, below, then the diagonals
// (upper right, upper left, lower right, lower left). Each spot's box lies outside the thing's
// but for the rounding of its sums (a spot below may reach into it by the last bit).
LabelSpotList LabelSpots(std::string_view text, double x, double y, double clearance,
                         double fontSize);

// The boxes taken so far within the area that labels must keep to. A grid of cells holds each
// box in every cell it covers, so a test looks only at the boxes near it, and the answer is the
// one a test against every box taken would give.
class FreeSpace {
 public:
  // With room for `boxes` boxes of a few cells each taken, so that its entries are not moved as
  // they grow.
  explicit FreeSpace(const Box& area, std::size_t boxes = 0);

  void Take(const Box& box);
  // Inside the area and overlapping no box taken.
  bool IsFree(const Box& box);
  // Of `spots`, the first whose box is free; it is taken. Past the end when none is free.
  std::size_t TakeFirstFree(const LabelSpotList& spots);
  // Of `spots`, the first whose box is free; else the first inside the area whatever it
  // overlaps; else the first. It is taken. For a label that must go somewhere: the spots are
  // tested once for both rules.
  std::size_t TakeFirstFreeElseInside(const LabelSpotList& spots);

 private:
  // A box inside the area overlaps no box taken. Written where it is called, in the loops over
  // the spots of a label.
  [[gnu::always_inline]] inline bool OverlapsNothing(const Box& box);

  static constexpr double kCell = 24;  // pixels
  // The cells that a box covers, each way from the first to the last.
  struct Cells {
    std::size_t firstColumn;
    std::size_t lastColumn;
    std::size_t firstRow;
    std::size_t lastRow;
  };
  Cells CellsOf(const Box& box) const {
    return {Column(box.left), Column(box.right), Row(box.top), Row(box.bottom)};
  }
  // CellsOf a box inside the area, where no coordinate lies before the first cell: each cell is
  // the truncated quotient, the last one at most.
  Cells CellsInside(const Box& box) const {
    const auto cell = [](double offset, std::size_t last) {
      return std::min(static_cast<std::size_t>(static_cast<std::uint32_t>(offset / kCell)), last);
    };
    return {cell(box.left - area_.left, columns_ - 1), cell(box.right - area_.left, columns_ - 1),
            cell(box.top - area_.top, rows_ - 1), cell(box.bottom - area_.top, rows_ - 1)};
  }
  // The cell of a coordinate: the quotient rounded down, and the first or the last cell where it
  // lies before or beyond them. Between them a truncation rounds down.
  std::size_t Column(double x) const {
    const double cell = (x - area_.left) / kCell;
    if (!(cell >= 1)) return 0;  // NaN too
    if (cell >= lastColumn_) return columns_ - 1;
    return static_cast<std::size_t>(static_cast<std::int32_t>(cell));
  }
  std::size_t Row(double y) const {
    const double cell = (y - area_.top) / kCell;
    if (!(cell >= 1)) return 0;
    if (cell >= lastRow_) return rows_ - 1;
    return static_cast<std::size_t>(static_cast<std::int32_t>(cell));
  }

  // The boxes of each cell are a list through entries_: each cell's latest entry, and each
  // entry's box (a copy for each cell it covers, read where the list is walked) and the entry
  // before it in the same cell. A cell's list only grows, so the lists of all cells share one
  // array.
  static constexpr std::uint32_t kNoEntry = UINT32_MAX;
  struct Entry {
    Box box;
    std::uint32_t next;
  };

  Box area_;
  std::size_t columns_;
  std::size_t rows_;
  double lastColumn_;  // the last cell's number each way, to compare a coordinate's with
  double lastRow_;
  std::vector<std::uint32_t> latestEntry_;  // per cell, row-major
  std::vector<Entry> entries_;
  // The boxes taken that the last few boxes found not free overlapped, tested first: the spots
  // of one label, and the labels of neighbours, lie close together, and most that find no room
  // overlap one of the same few markers or labels. A box that overlaps one is not free, whatever
  // the cells hold. (Four paid best on the largest game: fewer catch less, more cost more.)
  static constexpr std::size_t kBlockersKept = 4;
  std::array<Box, kBlockersKept> lastBlockers_{};
  std::size_t nextBlocker_ = 0;  // the one to be replaced next
};

}  // namespace farwatcher::starmap
