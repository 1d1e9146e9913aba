#include "driver/command_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <span>

#include "base/ascii.h"
#include "base/run_error.h"
#include "farwatcher_version.h"
#include "gamedata/tables.h"
#include "text/format.h"

namespace farwatcher::driver {

namespace {

using gamedata::kFirstTurn;
using gamedata::kLastTurn;

// At most 79 columns and 24 rows, so that it shows whole on an 80 x 25 screen.
inline constexpr std::string_view kUsage =
    "Usage: farwatcher [-C DIR] [-t N] [-p P] [--map] [--] [DIRECTORY]\n"
    "       farwatcher [-C DIR] --track [IDS] | --inbound [PLANETS] [-t N]\n"
    "       farwatcher [-C DIR] RESET | --reset | --help | --version\n"
    "Lists the foreign ships seen this turn and the planets they fly from and to.\n"
    "  DIRECTORY   where the turn files are (default: the current directory)\n"
    "  RESET       forget the stored player number: delete player.dat (also /RESET)\n"
    "  -C DIR      work in DIR (--directory=DIR), as if run after cd DIR\n"
    "  -t N        list turn N (1 to 500) without asking for it (--turn N)\n"
    "  -p P        use player number P (1 to 9, A or 10, B or 11) without asking\n"
    "              (--player P); player.dat is neither read nor written nor deleted\n"
    "  --map       also draw the listed ships on a star map, sight<TTT>.svg\n"
    "  --track     instead of a listing, each ship's sightings turn by turn from the\n"
    "              sight<TTT>.db files (IDS such as 44 103 or 44,103: those only)\n"
    "  --inbound   instead of a listing, the ships flying to planets, from the last\n"
    "              sight<TTT>.db or that of -t N (PLANETS such as 12 87: those only)\n"
    "              Not on a terminal, both tables are UTF-8, names as glyphs.\n"
    "  --          end of the options: a directory named -x goes after -- or is ./-x\n"
    "  -h, --help  show this text (also /?);  -V, --version  show the version\n"
    "Options in any case, also --turn=N, --player=P; first --help/--version wins.\n"
    "Reads hullspec.dat, planet.nm, xyplan.dat, race.nm, player.dat and writes\n"
    "sight<TTT>.txt and .db, in the current directory. With --turn, a failure is\n"
    "also one line on standard error. Exit status: 0 on success; 1 after an error\n"
    "report or when --track or --inbound finds no sight file; 2 after a usage error.\n"
    "Report faults to the Farwatcher developers: farwatcher@example.org\n";

inline constexpr std::string_view kVersionNotice =
    "Copyright (c) 2026 The Farwatcher developers\n"
    "Free software under the MIT licence.\n";

}  // namespace

std::string ControlBytesEscaped(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string quoted;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      quoted += "\\x";
      quoted += kHexDigits[byte >> 4];
      quoted += kHexDigits[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted;
}

std::string QuotedWord(std::string_view word) { return "'" + ControlBytesEscaped(word) + "'"; }

namespace {

// A whole number in decimal digits only, 1 to 500; leading zeros are allowed ("007").
std::optional<std::int16_t> TurnValue(std::string_view value) {
  if (value.empty()) return std::nullopt;
  int turn = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    turn = turn * 10 + (c - '0');
    if (turn > kLastTurn) return std::nullopt;  // stops before any overflow, however long
  }
  if (turn < kFirstTurn) return std::nullopt;
  return static_cast<std::int16_t>(turn);
}

// Ship ids 1 to 500 separated by commas ("44,103"), spaces around each allowed; none when
// any part is not one.
std::optional<std::vector<std::int16_t>> ShipIds(std::string_view value) {
  std::vector<std::int16_t> ids;
  for (;;) {
    const std::size_t comma = value.find(',');
    const std::string_view part = text::TrimmedView(value.substr(0, comma));
    if (part.empty()) return std::nullopt;
    int id = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      id = id * 10 + (c - '0');
      if (id > gamedata::kLastShip) return std::nullopt;  // before any overflow
    }
    if (id < 1) return std::nullopt;
    ids.push_back(static_cast<std::int16_t>(id));
    if (comma == std::string_view::npos) return ids;
    value.remove_prefix(comma + 1);
  }
}

// The answers of the player number dialogue (1 to 9, A, B) and the numbers that A and B stand
// for; the result is the text that player.dat would hold.
std::string PlayerValue(std::string_view value) {
  const std::string upper = base::AsciiUpperCase(value);
  if (upper.size() == 1 && upper[0] >= '1' && upper[0] <= '9') return upper;
  if (upper == "A" || upper == "10") return "10";
  if (upper == "B" || upper == "11") return "11";
  return {};
}

// A word that is an option, or a mistyped one.
bool IsOptionWord(std::string_view word) {
  const std::string_view trimmed = text::TrimmedView(word);
  return (trimmed.size() > 1 && trimmed[0] == '-') || trimmed == "/?";
}

// A word after --track that is meant as ids, though it starts with '-' ("-5"): it gets the
// message about ids, not about an unknown option.
bool LooksLikeNegativeNumber(std::string_view word) {
  const std::string_view trimmed = text::TrimmedView(word);
  return trimmed.size() > 1 && trimmed[0] == '-' && trimmed[1] >= '0' && trimmed[1] <= '9';
}

class Parser;

// How an option goes with the word after it.
enum class Takes {
  kNothing,  // a switch: "--map"; "--map=x" is a mistake
  kValue,    // "--turn=N", or else the next word whatever it looks like
  kWords,    // "--track=IDS", and every later word up to the next option (each may be absent)
};

// One option of the command line. `take` gets the option's spelling for its messages (the long
// name, or the short one when that was given) and its values: the value of kValue (none when
// the line ends after the option), the values of kWords (possibly none), nothing for kNothing.
struct OptionSpec {
  std::string_view longName;  // "--turn"; the messages and the "did you mean" hint use it
  std::array<std::string_view, 2> otherNames;  // "-t"; empty when unused
  Takes takes;
  void (Parser::*take)(std::string_view name, std::span<const std::string_view> values);
};

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& words) : words_(words) {}
  CommandLine Parse();

  // The options' own steps, one per row of kOptions.
  void TakeHelp(std::string_view name, std::span<const std::string_view> values);
  void TakeVersion(std::string_view name, std::span<const std::string_view> values);
  void TakeTurn(std::string_view name, std::span<const std::string_view> values);
  void TakePlayer(std::string_view name, std::span<const std::string_view> values);
  void TakeDirectory(std::string_view name, std::span<const std::string_view> values);
  void TakeMap(std::string_view name, std::span<const std::string_view> values);
  void TakeReset(std::string_view name, std::span<const std::string_view> values);
  void TakeTrack(std::string_view name, std::span<const std::string_view> values);
  void TakeInbound(std::string_view name, std::span<const std::string_view> values);

 private:
  // Returns true for --, after which no word is an option.
  bool TakeOption(std::string_view word);
  void CheckReset();
  void CheckTrackAlone();
  void CheckInboundAlone();
  // An option that goes with nothing else but -C has been given: its long name, in the order
  // given, for the checks of RESET, --track and --inbound.
  void Given(std::string_view longName) { given_.push_back(longName); }
  // Only the first mistake is reported; the words after it are still read, for --help.
  void Mistake(std::string reason) {
    if (result_.reason.empty()) result_.reason = std::move(reason);
  }

  const std::vector<std::string>& words_;
  std::size_t next_ = 0;
  CommandLine result_;
  std::optional<CommandLine::Action> request_;  // the first --help or --version
  bool track_ = false;
  bool inbound_ = false;
  bool resetOption_ = false;             // --reset
  bool wordsAfterEndOfOptions_ = false;  // argument text given after --
  std::vector<std::string_view> given_;
};

// Every option. "/?" is a spelling of --help, as on the systems the game comes from.
constexpr OptionSpec kOptions[] = {
    {"--help", {"-h", "/?"}, Takes::kNothing, &Parser::TakeHelp},
    {"--version", {"-V", ""}, Takes::kNothing, &Parser::TakeVersion},
    {"--turn", {"-t", ""}, Takes::kValue, &Parser::TakeTurn},
    {"--player", {"-p", ""}, Takes::kValue, &Parser::TakePlayer},
    {"--directory", {"-C", ""}, Takes::kValue, &Parser::TakeDirectory},
    {"--map", {"", ""}, Takes::kNothing, &Parser::TakeMap},
    {"--reset", {"", ""}, Takes::kNothing, &Parser::TakeReset},
    {"--track", {"", ""}, Takes::kWords, &Parser::TakeTrack},
    {"--inbound", {"", ""}, Takes::kWords, &Parser::TakeInbound},
};
inline constexpr std::string_view kEndOfOptions = "--";

// The option of the table that `name` spells, and the spelling as the table has it.
const OptionSpec* FindOption(std::string_view name, std::string_view& spelling) {
  for (const OptionSpec& option : kOptions) {
    if (base::EqualIgnoringAsciiCase(name, option.longName)) {
      spelling = option.longName;
      return &option;
    }
    for (const std::string_view other : option.otherNames) {
      if (!other.empty() && base::EqualIgnoringAsciiCase(name, other)) {
        spelling = other;
        return &option;
      }
    }
  }
  return nullptr;
}

// Mistyped options at most this far from a long name get it offered, as git offers a command;
// a short name only where the edits change at most half of its letters, so that "--bad" is not
// offered "--map".
inline constexpr std::size_t kHintDistance = 2;

// The long option nearest to an unknown one ("--tracks": "--track"), when one is near enough;
// the first in the table of the nearest.
std::optional<std::string_view> NearestOption(std::string_view name) {
  std::optional<std::string_view> nearest;
  std::size_t best = kHintDistance + 1;
  for (const OptionSpec& option : kOptions) {
    const std::size_t distance = EditDistance(name, option.longName);
    const std::size_t letters = option.longName.size() - 2;  // without the "--"
    if (distance < best && 2 * distance <= letters) {
      best = distance;
      nearest = option.longName;
    }
  }
  return nearest;
}

CommandLine Parser::Parse() {
  bool optionsEnded = false;
  bool firstArgumentWord = true;
  for (next_ = 0; next_ < words_.size();) {
    const std::string& word = words_[next_++];
    if (!optionsEnded && IsOptionWord(word)) {
      optionsEnded = TakeOption(text::TrimmedView(word));
      continue;
    }
    if (!firstArgumentWord) result_.argumentText += ' ';
    result_.argumentText += word;
    firstArgumentWord = false;
    if (optionsEnded) wordsAfterEndOfOptions_ = true;
  }
  if (request_) {
    result_.action = *request_;
  } else if (!result_.reason.empty()) {
    result_.action = CommandLine::Action::kUsageError;
  } else {
    CheckReset();
    if (result_.action != CommandLine::Action::kUsageError) {
      if (inbound_) {
        CheckInboundAlone();
      } else if (track_) {
        CheckTrackAlone();
      }
    }
  }
  return result_;
}

bool Parser::TakeOption(std::string_view word) {
  if (word == kEndOfOptions) return true;
  std::string_view name = word;
  std::optional<std::string_view> attached;
  const std::size_t equals = word.find('=');
  if (word.substr(0, 2) == "--" && equals != std::string_view::npos && equals > 2) {
    name = word.substr(0, equals);
    attached = word.substr(equals + 1);
  }
  std::string_view spelling;
  const OptionSpec* option = FindOption(name, spelling);
  if (option == nullptr) {
    std::string reason = "unknown option " + QuotedWord(word);
    if (const std::optional<std::string_view> nearest = NearestOption(name)) {
      reason += "; did you mean '" + std::string(*nearest) + "'?";
    }
    Mistake(std::move(reason));
    return false;
  }
  // The values, without the spaces around them.
  std::vector<std::string_view> values;
  if (attached) values.push_back(text::TrimmedView(*attached));
  switch (option->takes) {
    case Takes::kNothing:
      if (attached) {
        Mistake(std::string(spelling) + " takes no value");
        return false;
      }
      break;
    case Takes::kValue:
      if (!attached && next_ < words_.size()) values.push_back(text::TrimmedView(words_[next_++]));
      break;
    case Takes::kWords:
      while (next_ < words_.size() &&
             (!IsOptionWord(words_[next_]) || LooksLikeNegativeNumber(words_[next_]))) {
        values.push_back(text::TrimmedView(words_[next_++]));
      }
      break;
  }
  (this->*(option->take))(spelling, values);
  return false;
}

void Parser::TakeHelp(std::string_view, std::span<const std::string_view>) {
  if (!request_) request_ = CommandLine::Action::kHelp;
}

void Parser::TakeVersion(std::string_view, std::span<const std::string_view>) {
  if (!request_) request_ = CommandLine::Action::kVersion;
}

void Parser::TakeTurn(std::string_view name, std::span<const std::string_view> values) {
  const std::string needs = std::string(name) + " needs a number from 1 to 500";
  if (values.empty()) return Mistake(needs);
  const std::optional<std::int16_t> turn = TurnValue(values[0]);
  if (!turn) return Mistake(needs + ", not " + QuotedWord(values[0]));
  if (result_.turnNumber) return Mistake("--turn given more than once");
  result_.turnNumber = turn;
  Given("--turn");
}

void Parser::TakePlayer(std::string_view name, std::span<const std::string_view> values) {
  const std::string needs =
      std::string(name) + " needs a player number from 1 to 11 (or A for 10, B for 11)";
  if (values.empty()) return Mistake(needs);
  std::string number = PlayerValue(values[0]);
  if (number.empty()) return Mistake(needs + ", not " + QuotedWord(values[0]));
  if (!result_.playerNumberText.empty()) return Mistake("--player given more than once");
  result_.playerNumberText = std::move(number);
  Given("--player");
}

// The directory is a host path, taken as given; each one counts from the one before, as a
// second cd would.
void Parser::TakeDirectory(std::string_view name, std::span<const std::string_view> values) {
  if (values.empty() || values[0].empty()) return Mistake(std::string(name) + " needs a directory");
  result_.directories.emplace_back(values[0]);
}

void Parser::TakeMap(std::string_view, std::span<const std::string_view>) {
  if (result_.map) return Mistake("--map given more than once");
  result_.map = true;
  Given("--map");
}

void Parser::TakeReset(std::string_view, std::span<const std::string_view>) {
  if (resetOption_) return Mistake("--reset given more than once");
  resetOption_ = true;
}

// The ids are optional, as separate words, separated by commas or both; with --track no word is
// argument text.
void Parser::TakeTrack(std::string_view, std::span<const std::string_view> values) {
  if (track_) return Mistake("--track given more than once");
  track_ = true;
  Given("--track");
  for (const std::string_view value : values) {
    const std::optional<std::vector<std::int16_t>> ids = ShipIds(value);
    if (!ids) {
      return Mistake(
          "--track needs ship ids from 1 to 500, as separate words or separated by commas, "
          "not " +
          QuotedWord(value));
    }
    result_.trackIds.insert(result_.trackIds.end(), ids->begin(), ids->end());
  }
}

// The planets are optional and written as the ids of --track are, and read by the same parser:
// planet numbers have the bounds of ship ids.
void Parser::TakeInbound(std::string_view, std::span<const std::string_view> values) {
  static_assert(gamedata::kLastPlanet == gamedata::kLastShip);
  if (inbound_) return Mistake("--inbound given more than once");
  inbound_ = true;
  Given("--inbound");
  for (const std::string_view value : values) {
    const std::optional<std::vector<std::int16_t>> planets = ShipIds(value);
    if (!planets) {
      return Mistake(
          "--inbound needs planet numbers from 1 to 500, as separate words or separated by "
          "commas, not " +
          QuotedWord(value));
    }
    result_.inboundPlanets.insert(result_.inboundPlanets.end(), planets->begin(), planets->end());
  }
}

// The reset forgets the stored number and ends: it goes with no option that shapes a listing.
// A run with --player neither reads nor stores a number, so a reset would have nothing to forget,
// and would delete the number that later runs without --player rely on. -C only says where.
void Parser::CheckReset() {
  const bool resetWord = !wordsAfterEndOfOptions_ && AsksForReset(result_.argumentText);
  if (!resetWord && !resetOption_) return;
  const std::string_view form = resetOption_ ? "--reset" : "RESET";
  result_.action = CommandLine::Action::kUsageError;
  if (resetOption_ && !resetWord && !result_.argumentText.empty()) {
    result_.reason = "--reset takes no DIRECTORY, not " + QuotedWord(result_.argumentText);
  } else if (!given_.empty() && given_.front() == "--player") {
    result_.reason =
        std::string(form) + " cannot be used with --player: such a run keeps no player number";
  } else if (!given_.empty()) {
    result_.reason = std::string(form) + " cannot be used with " + std::string(given_.front()) +
                     ": it only forgets the stored player number";
  } else {
    result_.action = CommandLine::Action::kRun;
    result_.reset = true;
  }
}

// The tracks come from the sight files of the current directory, of every turn: a turn, a
// player number, a star map or a directory would have nothing to say to them.
void Parser::CheckTrackAlone() {
  result_.action = CommandLine::Action::kUsageError;
  if (result_.turnNumber) {
    result_.reason = "--track cannot be used with --turn: it shows every turn";
  } else if (!result_.playerNumberText.empty()) {
    result_.reason = "--track cannot be used with --player";
  } else if (result_.map) {
    result_.reason = "--track cannot be used with --map: it lists no turn to draw";
  } else if (!result_.argumentText.empty()) {
    result_.reason =
        "--track takes no DIRECTORY: it reads the sight files of the current "
        "directory, not " +
        QuotedWord(result_.argumentText);
  } else {
    result_.action = CommandLine::Action::kTrack;
  }
}

// The inbound ships come from a sight file and the planet files of the current directory;
// --turn chooses the sight file.
void Parser::CheckInboundAlone() {
  result_.action = CommandLine::Action::kUsageError;
  if (track_) {
    result_.reason = "--inbound cannot be used with --track";
  } else if (!result_.playerNumberText.empty()) {
    result_.reason = "--inbound cannot be used with --player";
  } else if (result_.map) {
    result_.reason = "--inbound cannot be used with --map";
  } else if (!result_.argumentText.empty()) {
    result_.reason =
        "--inbound takes no DIRECTORY: it reads the files of the current directory, not " +
        QuotedWord(result_.argumentText);
  } else {
    result_.action = CommandLine::Action::kInbound;
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& words) {
  return Parser(words).Parse();
}

std::string CommandLineText(std::string_view joinedArguments) {
  const std::size_t start = joinedArguments.find_first_not_of(' ');
  std::string text;
  if (start != std::string_view::npos) text = joinedArguments.substr(start);
  if (text.size() > base::kMaxTextLength) base::Raise(base::error::kIllegalFunctionCall);
  return base::AsciiUpperCase(text);
}

bool AsksForReset(std::string_view argumentText) {
  const std::string_view word = text::TrimmedView(argumentText);
  return base::EqualIgnoringAsciiCase(word, "RESET") ||
         base::EqualIgnoringAsciiCase(word, "/RESET");
}

std::size_t EditDistance(std::string_view from, std::string_view to) {
  // One row of the table of distances between the prefixes of the two words at a time.
  std::vector<std::size_t> row(to.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = base::ToAsciiUpper(from[i - 1]) == base::ToAsciiUpper(to[j - 1]);
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[to.size()];
}

std::string_view UsageText() { return kUsage; }

std::string VersionText() {
  return "farwatcher " FARWATCHER_VERSION "\n" + std::string(kVersionNotice);
}

std::string UsageErrorLine(std::string_view reason) { return "farwatcher: " + std::string(reason); }

}  // namespace farwatcher::driver
