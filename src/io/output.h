#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace farwatcher::io {

// A line formed of items in one buffer: the bytes of its items one after another, and where
// each item ends. The items matter on the console, whose fit rule works item by item; a file
// takes the bytes as they are. Cleared and formed again for every line, it keeps its room, so
// forming a line allocates nothing once the first is formed. A line has at most kMaxItems items:
// each line formed of items has a layout of a few pieces (a ship's course line, the longest, has
// 14), so the ends are kept in place, with no list to grow and no call to end an item.
//
// Bytes are written straight into the line: Room(n) gives a place for up to n bytes after the
// line's bytes, Advance(end) takes the bytes written there up to `end`, EndItem ends an item
// after the bytes taken so far. A writer that knows its line's most bytes and items forms it
// through an ItemLine::Writer instead.
class ItemLine {
 public:
  static constexpr std::size_t kMaxItems = 32;

  // Forms items straight into a line, for a writer that knows at the start how many bytes and
  // items they can take: the room for both is made once, and each item's end is then one store.
  // The writer keeps the count and the place of the bytes itself, so that they are not read
  // back from the line after every byte written into it (a byte store may change any object),
  // and hands them to the line when it goes: until then the line shows none of its items.
  class Writer {
   public:
    // Room for `bytes` bytes and `items` items after what the line holds; more items than
    // the line has room for are refused as EndItem refuses one.
    Writer(ItemLine& line, std::size_t bytes, std::size_t items)
        : line_(line),
          start_(line.Room(bytes)),
          base_(line.bytes_.data()),
          count_(line.itemCount_) {
      if (items > kMaxItems - count_) throw std::length_error("a line holds at most 32 items");
      lastCount_ = count_ + items;
    }
    ~Writer() {
      line_.itemCount_ = count_;
      if (count_ > 0) line_.size_ = line_.ends_[count_ - 1];
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Where the writer's bytes start: room for the bytes given at the start.
    char* Start() const { return start_; }
    // Ends an item at `end`, inside that room. An item beyond the ones announced is refused.
    void EndItemAt(const char* end) {
      if (count_ == lastCount_) throw std::length_error("more items than the writer announced");
      line_.ends_[count_++] = static_cast<std::size_t>(end - base_);
    }

   private:
    ItemLine& line_;
    char* start_;
    const char* base_;
    std::size_t count_;
    std::size_t lastCount_;
  };

  // Empties the line.
  void Clear() {
    size_ = 0;
    itemCount_ = 0;
  }
  char* Room(std::size_t count) {
    if (bytes_.size() - size_ < count) Grow(count);
    return bytes_.data() + size_;
  }
  void Advance(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.data()); }
  // An item past the last that a line holds is a fault of its writer, reported as std::vector
  // does for a size it cannot hold.
  void EndItem() {
    if (itemCount_ == kMaxItems) throw std::length_error("a line holds at most 32 items");
    ends_[itemCount_++] = size_;
  }
  void AddItem(std::string_view item) {
    char* const out = Room(item.size());
    if (!item.empty()) std::memcpy(out, item.data(), item.size());
    Advance(out + item.size());
    EndItem();
  }
  // A constant item: its length is known where it is written, so its bytes are copied without
  // a call.
  template <std::size_t N>
  void AddItem(const char (&item)[N]) {
    constexpr std::size_t kLength = N - 1;  // without the terminating zero
    char* const out = Room(kLength);
    std::memcpy(out, item, kLength);
    Advance(out + kLength);
    EndItem();
  }

  // The bytes of all items (bytes taken after the last EndItem belong to none).
  std::string_view Text() const {
    return {bytes_.data(), itemCount_ == 0 ? 0 : ends_[itemCount_ - 1]};
  }
  std::size_t ItemCount() const { return itemCount_; }
  std::string_view Item(std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return {bytes_.data() + start, ends_[index] - start};
  }

 private:
  void Grow(std::size_t count) { bytes_.resize(std::max(2 * bytes_.size(), size_ + count)); }

  std::string bytes_;  // its size is the room; the line is its first size_ bytes
  std::size_t size_ = 0;
  std::array<std::size_t, kMaxItems> ends_;  // the first itemCount_ hold where each item ends
  std::size_t itemCount_ = 0;
};

// A line that writes its own bytes into the buffer it is given, so that a destination which
// writes bytes as they are (a file) can have them formed straight into its own buffer.
class LineText {
 public:
  // The most bytes that Put writes. Raises when the line cannot be formed (a field beyond the
  // text length limit), before anything is written.
  virtual std::size_t MaxSize() const = 0;
  // Writes the bytes of the line, without a line end, at `out` (room for MaxSize() bytes); returns
  // the end of what it wrote.
  virtual char* Put(char* out) const = 0;

 protected:
  ~LineText() = default;
};

// Where a line of a listing goes: the console, or a text file open on a channel. WriteItem
// appends a text; WriteLine appends a text and then a line end (one LF on the console, CR LF in
// a file). The other two write a whole line formed beforehand: what they write is what the
// calls in their comments write, and a destination may write it at once.
class Output {
 public:
  virtual ~Output() = default;
  virtual void WriteItem(std::string_view text) = 0;
  virtual void WriteLine(std::string_view text) = 0;

  // WriteItem(indent), WriteItem of each item of the line but the last, WriteLine of the last
  // (WriteLine("") for a line of no items). The indent lets one formed line go to destinations
  // that indent it differently.
  virtual void WriteItemLine(std::string_view indent, const ItemLine& line) {
    WriteItem(indent);
    const std::size_t count = line.ItemCount();
    for (std::size_t i = 0; i + 1 < count; ++i) WriteItem(line.Item(i));
    WriteLine(count == 0 ? std::string_view{} : line.Item(count - 1));
  }

  // The bytes that end a line, for a destination that writes every byte as it is given (a
  // file: WriteLine(text) is WriteItem(text) and WriteItem of these bytes), so that a writer of
  // many short lines can form them with their line ends and hand them over a block at a time.
  // Empty for a destination that does more with its lines (the console's fit rule).
  virtual std::string_view PlainLineEnd() const { return {}; }

  // WriteLine of the text that the line forms.
  virtual void WriteFormedLine(const LineText& line) {
    std::string text(line.MaxSize(), '\0');
    text.resize(static_cast<std::size_t>(line.Put(text.data()) - text.data()));
    WriteLine(text);
  }
};

}  // namespace farwatcher::io
