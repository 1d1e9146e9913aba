#include "driver/tracks.h"

#include <string>
#include <string_view>
#include <vector>

#include "driver/channels.h"
#include "driver/code_locations.h"
#include "history/history.h"
#include "history/track_table.h"
#include "io/console.h"
#include "io/glyph_text.h"

namespace farwatcher::driver {

namespace {

void WriteNote(io::Console& console, const std::string& text) {
  console.WriteErrorLine("farwatcher: " + text);
}

// On a terminal through the console, which shows the game texts as glyphs; anywhere else (a
// pager, a file) as UTF-8 text, which no byte of a name can turn into a control.
void WriteTable(io::Console& console, const history::History& history,
                std::span<const std::int16_t> ids) {
  if (!ids.empty()) {
    if (console.OutputIsTerminal()) {
      history::WriteTrackTable(console, history, ids);
    } else {
      history::WriteTrackTableText([&console](std::string_view piece) { console.WriteText(piece); },
                                   history, ids);
    }
  }
  console.Flush();
}

}  // namespace

int ShowTracks(io::Console& console, io::Files& files, std::span<const std::int16_t> ids) {
  // Only the ships asked for are kept, each with its numbers per turn and its latest texts.
  const history::HistoryRequest request{
      .turns = {}, .ids = std::vector<std::int16_t>(ids.begin(), ids.end()), .texts = true};
  const history::History history = RunStep(location::kHistoryRead, history::ReadSelectedHistory,
                                           files, channel::kHistory, request);
  for (const std::string& line : history::HistoryNotes(history)) WriteNote(console, line);
  if (history.turnsRead.empty()) {
    if (history.unreadFiles.empty() && !history.unreadDirectory.has_value()) {
      WriteNote(console,
                "no sight file (sight001.db to sight500.db) in the current directory: each run "
                "of the listing writes one");
    }
    return 1;
  }

  const history::TrackSelection selection = history::SelectTracks(history, ids);
  for (const std::int16_t id : selection.unseen) {
    WriteNote(console, "ship " + std::to_string(id) + " is in no sight file");
  }
  if (ids.empty() && selection.shown.empty()) WriteNote(console, "the sight files list no ship");
  RunStep(location::kTrackTable, WriteTable, console, history,
          std::span<const std::int16_t>(selection.shown));
  return 0;
}

}  // namespace farwatcher::driver
