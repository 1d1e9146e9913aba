#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>

// The geometry of the star map: where game coordinates land in the picture, and which way a
// compass heading points there.
namespace farwatcher::starmap {

// A point of the picture, in pixels: x to the right, y down the page.
struct PicturePoint {
  double x = 0;
  double y = 0;
};

// The smallest box of game coordinates that holds every point added to it.
class GameBox {
 public:
  void Add(int x, int y);
  bool Empty() const { return empty_; }
  int MinX() const { return minX_; }
  int MaxX() const { return maxX_; }
  int MinY() const { return minY_; }
  int MaxY() const { return maxY_; }
  bool Holds(int x, int y) const { return x >= minX_ && x <= maxX_ && y >= minY_ && y <= maxY_; }
  // The nearest point of the box.
  void Clamp(int& x, int& y) const;

 private:
  bool empty_ = true;
  int minX_ = 0;
  int maxX_ = 0;
  int minY_ = 0;
  int maxY_ = 0;
};

// The stretch of one axis that the map shows, from coordinates of that axis (at least one):
// sorted, they are split wherever two neighbours lie more than kGap apart, and the part with the
// most of them (the lowest of equal parts) is shown. The game does not bound a ship's
// coordinates, and one ship far out beyond the planets would shrink every planet and every other
// ship to a speck; such a ship is drawn on the map's edge instead (GameBox::Clamp). kGap is the
// width of a whole usual game, so no ship among the planets is ever put aside.
inline constexpr int kGap = 2000;
struct AxisRange {
  int low = 0;
  int high = 0;
};

// That stretch of 16-bit coordinates added one at a time, for the map's thousands of points:
// each goes straight into a bucket of its stretch (the buckets fixed over all 16-bit values),
// so that no list of them is kept and none is sorted. Range needs one added.
class ShownRangeFinder {
 public:
  void Add(std::int16_t coordinate) {
    const auto offset = static_cast<std::uint32_t>(coordinate - INT16_MIN);
    Bucket& bucket = buckets_[offset / static_cast<std::uint32_t>(kGap)];
    bucket.low = std::min<int>(bucket.low, coordinate);
    bucket.high = std::max<int>(bucket.high, coordinate);
    ++bucket.count;
  }
  AxisRange Range() const;

 private:
  struct Bucket {
    std::size_t count = 0;
    int low = INT_MAX;
    int high = INT_MIN;
  };
  std::array<Bucket, (UINT16_MAX + 1) / kGap + 1> buckets_{};
};

// The map's frame in the picture and the mapping of game coordinates onto it. North is up: the
// game's +y goes up the page and +x to the right, one game unit the same length along both
// axes. The box is scaled to fit the frame's width, and its height up to the same length, with
// a margin all round; the frame's height follows. A box narrower than that is centred across
// the width, and a flat one gets a frame of a least height, centred in it. A box of less than
// kMinimumSpan along an axis counts as kMinimumSpan there, so a single point gets a sensible
// scale too.
class MapFrame {
 public:
  static constexpr double kMargin = 24;          // pixels between the box and the frame
  static constexpr double kMinimumHeight = 240;  // pixels of the frame's inside, at least
  static constexpr int kMinimumSpan = 200;       // game units

  MapFrame(const GameBox& box, double left, double top, double width);

  // Here, not in map_frame.cpp, so that the map's thousands of points cost no call each.
  PicturePoint ToPicture(double x, double y) const {
    return {left_ + width_ / 2 + (x - centreX_) * scale_,
            top_ + height_ / 2 - (y - centreY_) * scale_};
  }
  double Scale() const { return scale_; }  // pixels per game unit

  double Left() const { return left_; }
  double Top() const { return top_; }
  double Right() const { return left_ + width_; }
  double Bottom() const { return top_ + height_; }
  // The game coordinates at the frame's edges.
  double GameLeft() const { return centreX_ - width_ / 2 / scale_; }
  double GameRight() const { return centreX_ + width_ / 2 / scale_; }
  double GameBottom() const { return centreY_ - height_ / 2 / scale_; }
  double GameTop() const { return centreY_ + height_ / 2 / scale_; }

 private:
  double left_;
  double top_;
  double width_;
  double height_ = 0;
  double scale_ = 1;
  double centreX_ = 0;  // game coordinates of the frame's centre
  double centreY_ = 0;
};

// The direction of a compass heading in the picture as a unit vector: 0 up the page, 90 to the
// right, 180 down, 270 to the left; any 16-bit heading counts modulo 360. The sines come from a
// table the compiler works out with + - * / alone, so every host and C library draws the same
// bytes.
PicturePoint HeadingDirection(std::int16_t heading);

}  // namespace farwatcher::starmap
