#include "driver/command_line.h"

#include <cstddef>

#include "base/ascii.h"
#include "gamedata/tables.h"
#include "text/format.h"

namespace farwatcher::driver {

namespace {

using gamedata::kFirstTurn;
using gamedata::kLastTurn;

// At most 79 columns and 24 rows, so that it shows whole on an 80 x 25 screen.
inline constexpr std::string_view kUsage =
    "Usage: farwatcher [--turn N] [--player P] [--map] [--] [DIRECTORY]\n"
    "       farwatcher --track [IDS] | --inbound [PLANETS] [--turn N]\n"
    "       farwatcher RESET | /RESET | --help | -h | /? | --version\n"
    "Lists the foreign ships seen this turn and the planets they fly from and to.\n"
    "\n"
    "  DIRECTORY   where the turn files are (default: the current directory): the\n"
    "              words that are not options, joined with single spaces\n"
    "  RESET       forget the stored player number: delete player.dat (also /RESET)\n"
    "  --turn N    list turn N (1 to 500) without asking for it\n"
    "  --player P  use player number P (1 to 9, A or 10, B or 11) without asking;\n"
    "              player.dat is neither read nor written nor deleted\n"
    "  --map       also draw the listed ships on a star map, sight<TTT>.svg\n"
    "  --track     instead of a listing, each ship's sightings turn by turn from the\n"
    "              sight<TTT>.db files here (IDS such as 44,103: those ships only)\n"
    "  --inbound   instead of a listing, the ships flying to planets, from the last\n"
    "              sight<TTT>.db, or --turn N's (PLANETS such as 12,87: those only)\n"
    "  --          end of the options: the words after it belong to DIRECTORY, so a\n"
    "              directory whose name starts with '-' goes after -- or is ./-name\n"
    "Options in any case, also --turn=N, --player=P; first --help/--version wins.\n"
    "Reads hullspec.dat, planet.nm, xyplan.dat, race.nm and player.dat from the\n"
    "current directory and writes sight<TTT>.txt and sight<TTT>.db there.\n"
    "Exit status: 0 on success; 1 after an error report or when --track or --inbound\n"
    "finds no sight file; 2 after a usage error.\n"
    "Report faults to the Farwatcher developers: farwatcher@example.org\n";

inline constexpr std::string_view kVersionNotice =
    "Copyright (c) 2026 The Farwatcher developers\n"
    "Free software under the MIT licence.\n";

enum class Option { kHelp, kVersion, kTurn, kPlayer, kMap, kTrack, kInbound, kEndOfOptions };

struct OptionName {
  std::string_view name;  // as the messages spell it
  Option option;
};

inline constexpr OptionName kOptionNames[] = {
    {"--help", Option::kHelp},       {"-h", Option::kHelp},       {"/?", Option::kHelp},
    {"--version", Option::kVersion}, {"--turn", Option::kTurn},   {"--player", Option::kPlayer},
    {"--map", Option::kMap},         {"--track", Option::kTrack}, {"--", Option::kEndOfOptions},
    {"--inbound", Option::kInbound},
};

const OptionName* FindOption(std::string_view name) {
  for (const OptionName& known : kOptionNames) {
    if (base::EqualIgnoringAsciiCase(name, known.name)) return &known;
  }
  return nullptr;
}

// A word between quotes for a message. A control byte is written as \xHH, so that no word of
// the command line can act on the terminal that shows the message.
std::string Quoted(std::string_view word) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string quoted = "'";
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      quoted += "\\x";
      quoted += kHexDigits[byte >> 4];
      quoted += kHexDigits[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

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

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& words) : words_(words) {}

  CommandLine Parse() {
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
    }
    if (request_) {
      result_.action = *request_;
    } else if (!result_.reason.empty()) {
      result_.action = CommandLine::Action::kUsageError;
    } else if (inbound_) {
      CheckInboundAlone();
    } else if (track_) {
      CheckTrackAlone();
    } else if (!result_.playerNumberText.empty() && AsksForReset(result_.argumentText)) {
      // A run with --player neither reads nor stores a number: a reset would have nothing to
      // forget, and would delete the number that later runs without --player rely on.
      result_.action = CommandLine::Action::kUsageError;
      result_.reason = "RESET cannot be used with --player: such a run keeps no player number";
    }
    return result_;
  }

 private:
  static bool IsOptionWord(std::string_view word) {
    const std::string_view trimmed = text::TrimmedView(word);
    return (trimmed.size() > 1 && trimmed[0] == '-') || trimmed == "/?";
  }

  // Returns true for --, after which no word is an option.
  bool TakeOption(std::string_view word) {
    std::string_view name = word;
    std::optional<std::string_view> attached;
    const std::size_t equals = word.find('=');
    if (word.substr(0, 2) == "--" && equals != std::string_view::npos && equals > 2) {
      name = word.substr(0, equals);
      attached = word.substr(equals + 1);
    }
    const OptionName* known = FindOption(name);
    if (known == nullptr) {
      Mistake("unknown option " + Quoted(word));
      return false;
    }
    switch (known->option) {
      case Option::kHelp:
      case Option::kVersion:
        if (attached) {
          Mistake(std::string(known->name) + " takes no value");
        } else if (!request_) {
          request_ = known->option == Option::kHelp ? CommandLine::Action::kHelp
                                                    : CommandLine::Action::kVersion;
        }
        return false;
      case Option::kTurn:
        TakeTurn(attached);
        return false;
      case Option::kPlayer:
        TakePlayer(attached);
        return false;
      case Option::kMap:
        if (attached) {
          Mistake("--map takes no value");
        } else if (result_.map) {
          Mistake("--map given more than once");
        }
        result_.map = true;
        return false;
      case Option::kTrack:
        TakeTrack(attached);
        return false;
      case Option::kInbound:
        TakeInbound(attached);
        return false;
      case Option::kEndOfOptions:
        return true;
    }
    return false;
  }

  // The value of an option: after '=' in the same word, or else the next word, whatever it
  // looks like. Spaces around it do not count.
  std::optional<std::string_view> Value(std::optional<std::string_view> attached) {
    if (attached) return text::TrimmedView(*attached);
    if (next_ == words_.size()) return std::nullopt;
    return text::TrimmedView(words_[next_++]);
  }

  void TakeTurn(std::optional<std::string_view> attached) {
    static constexpr std::string_view kNeeds = "--turn needs a number from 1 to 500";
    const std::optional<std::string_view> value = Value(attached);
    if (!value) return Mistake(std::string(kNeeds));
    const std::optional<std::int16_t> turn = TurnValue(*value);
    if (!turn) return Mistake(std::string(kNeeds) + ", not " + Quoted(*value));
    if (result_.turnNumber) return Mistake("--turn given more than once");
    result_.turnNumber = turn;
  }

  void TakePlayer(std::optional<std::string_view> attached) {
    static constexpr std::string_view kNeeds =
        "--player needs a player number from 1 to 11 (or A for 10, B for 11)";
    const std::optional<std::string_view> value = Value(attached);
    if (!value) return Mistake(std::string(kNeeds));
    std::string number = PlayerValue(*value);
    if (number.empty()) return Mistake(std::string(kNeeds) + ", not " + Quoted(*value));
    if (!result_.playerNumberText.empty()) return Mistake("--player given more than once");
    result_.playerNumberText = std::move(number);
  }

  // The ids are optional: the next word is taken for them only when it is no option, and
  // with --track no word is argument text.
  void TakeTrack(std::optional<std::string_view> attached) {
    static constexpr std::string_view kNeeds =
        "--track needs ship ids from 1 to 500 separated by commas";
    if (!attached && next_ < words_.size() && !IsOptionWord(words_[next_])) {
      attached = words_[next_++];
    }
    if (track_) return Mistake("--track given more than once");
    track_ = true;
    if (!attached) return;
    const std::optional<std::vector<std::int16_t>> ids = ShipIds(*attached);
    if (!ids) return Mistake(std::string(kNeeds) + ", not " + Quoted(*attached));
    result_.trackIds = *ids;
  }

  // The tracks come from the sight files of the current directory, of every turn: a turn, a
  // player number, a star map or a directory would have nothing to say to them.
  void CheckTrackAlone() {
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
          Quoted(result_.argumentText);
    } else {
      result_.action = CommandLine::Action::kTrack;
    }
  }

  // The planets are optional as the ids of --track are, and read by the same parser: planet
  // numbers have the bounds of ship ids.
  void TakeInbound(std::optional<std::string_view> attached) {
    static_assert(gamedata::kLastPlanet == gamedata::kLastShip);
    static constexpr std::string_view kNeeds =
        "--inbound needs planet numbers from 1 to 500 separated by commas";
    if (!attached && next_ < words_.size() && !IsOptionWord(words_[next_])) {
      attached = words_[next_++];
    }
    if (inbound_) return Mistake("--inbound given more than once");
    inbound_ = true;
    if (!attached) return;
    const std::optional<std::vector<std::int16_t>> planets = ShipIds(*attached);
    if (!planets) return Mistake(std::string(kNeeds) + ", not " + Quoted(*attached));
    result_.inboundPlanets = *planets;
  }

  // The inbound ships come from a sight file and the planet files of the current directory;
  // --turn chooses the sight file.
  void CheckInboundAlone() {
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
          Quoted(result_.argumentText);
    } else {
      result_.action = CommandLine::Action::kInbound;
    }
  }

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
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& words) {
  return Parser(words).Parse();
}

bool AsksForReset(std::string_view argumentText) {
  const std::string_view word = text::TrimmedView(argumentText);
  return base::EqualIgnoringAsciiCase(word, "RESET") ||
         base::EqualIgnoringAsciiCase(word, "/RESET");
}

std::string_view UsageText() { return kUsage; }

std::string VersionText() {
  return "farwatcher " FARWATCHER_VERSION "\n" + std::string(kVersionNotice);
}

std::string UsageErrorLine(std::string_view reason) { return "farwatcher: " + std::string(reason); }

}  // namespace farwatcher::driver
