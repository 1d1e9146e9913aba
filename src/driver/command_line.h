#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's arguments, word by word: the options, and the argument text that the run works
// on (the turn directory or RESET).
//
// A word is looked at with the spaces around it removed, and options are matched in any letter
// case (as the rest of the command line is):
//   --help, -h, /?         the usage text        --version, -V      the version
//   --turn N, -t N         the turn, 1 to 500    --player P, -p P   1-9, A/B, 10/11
//   --directory DIR, -C DIR   enter DIR first (the run then works there; given twice, the
//                          second counts from the first, as with cd)
//   --map                  the star map sight<TTT>.svg as well
//   --reset                RESET as an option
//   --track [IDS...]       the ships' tracks from the sight files, instead of a listing: every
//                          ship, or those of IDS (ship ids 1 to 500, as separate words or
//                          separated by commas); every word after --track up to the next option
//                          is an id list. It takes no turn, player number or argument text.
//   --inbound [PLANETS...] the ships flying to planets, from a sight file, instead of a
//                          listing: to the planets that are some ship's estimated destination,
//                          or to those of PLANETS (planet numbers 1 to 500, written as the ids
//                          of --track); --turn chooses the sight file. It takes no player
//                          number, --map or argument text.
//   --                     every later word is argument text, whatever it looks like
// A long option takes its value after '=' as well (--turn=N); a short one only as the next word.
// Any other word that starts with '-', a lone '-' aside, is a mistake: a mistyped option must
// not be taken for a directory and found missing only after the dialogue. A directory whose
// name starts with '-' is given as ./-name or after --.
//
// The options are one table in command_line.cpp: a new option is a row there (its spellings
// and the function that takes it) and a field here.
namespace farwatcher::driver {

struct CommandLine {
  enum class Action { kRun, kTrack, kInbound, kHelp, kVersion, kUsageError };

  Action action = Action::kRun;
  // The words that are not options, joined with single spaces, exactly as given: with no
  // options at all this is the whole command line, word for word.
  std::string argumentText;
  // The run is the reset: RESET or /RESET as the whole argument text before --, or --reset.
  // It goes with no other option but -C.
  bool reset = false;
  // -C / --directory, in the order given, each a host path as given (not lowered), spaces
  // around it aside.
  std::vector<std::string> directories;
  std::optional<std::int16_t> turnNumber;
  // As player.dat would hold it: "1" to "11" (A and B become 10 and 11). Empty: not given.
  std::string playerNumberText;
  // Action::kTrack: the ship ids asked for, in the order given; empty for every ship.
  std::vector<std::int16_t> trackIds;
  // Action::kInbound: the planets asked for, in the order given; empty for every destination.
  std::vector<std::int16_t> inboundPlanets;
  bool map = false;  // --map
  // Action::kUsageError: why, in one line ("unknown option '--hepl'").
  std::string reason;
};

// Reads the words after the program name. Never fails: a mistake is Action::kUsageError, and
// the first mistake in word order is the one reported. --help or --version anywhere among the
// options wins over everything else, the first of them over the other, so that a user can
// always ask for help by adding it to the line that went wrong.
CommandLine ParseCommandLine(const std::vector<std::string>& words);

// The argument text as the run works on it: the words that are not options, joined with single
// spaces (CommandLine::argumentText), then leading spaces removed and a to z turned into A to Z;
// trailing spaces stay. Longer than 32767 bytes: 5.
std::string CommandLineText(std::string_view joinedArguments);

// The argument text asks for the reset: RESET or /RESET, in any letter case, spaces around it
// aside.
bool AsksForReset(std::string_view argumentText);

// The number of single-byte insertions, deletions and substitutions that turn one word into the
// other, letter case aside.
std::size_t EditDistance(std::string_view from, std::string_view to);

// A text for a message on standard error: each control byte (0 to 31, 127) as \xHH, so that no
// word of the command line and no file name can act on the terminal that shows the message.
std::string ControlBytesEscaped(std::string_view text);

// A word between single quotes for a message, its control bytes escaped.
std::string QuotedWord(std::string_view word);

// What --help and --version write on standard output, each line ended by '\n'.
std::string_view UsageText();
std::string VersionText();

// The two lines of a usage error on standard error, each without its line end.
std::string UsageErrorLine(std::string_view reason);
inline constexpr std::string_view kUsageHintLine = "Try 'farwatcher --help' for more information.";

// The exit status of a usage error.
inline constexpr int kUsageErrorStatus = 2;

}  // namespace farwatcher::driver
