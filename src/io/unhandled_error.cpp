#include "io/unhandled_error.h"

#include <new>
#include <string_view>

#include "base/run_error.h"
#include "io/code_location.h"
#include "io/console.h"
#include "io/files.h"

namespace farwatcher::io {

namespace {

constexpr std::string_view kModuleName = "FARWATCH";

// The console can fail while the report is written (standard output closed or full). Such a
// failure has nowhere left to go: the console drops later output, and the exit status says the
// run failed. So each step of the report goes on whatever the console did before.
// Nor has a report that finds no memory left for its own text.
template <typename Step>
void IgnoringConsoleFailure(Step step) {
  try {
    step();
  } catch (const base::RunError&) {
  } catch (const std::bad_alloc&) {
  }
}

void WriteReportLine(Console& console, std::int16_t errorNumber) {
  IgnoringConsoleFailure([&] {
    console.WriteLine("");
    console.WriteItem(base::ErrorMessageText(errorNumber));
    console.WriteItem(" in ");
    console.WriteItem("line ");
    console.WriteItem("0");
    console.WriteItem(" of ");
    console.WriteItem("module ");
    console.WriteItem(kModuleName);
    console.WriteItem(" at address ");
    console.WriteItem(FormatCodeLocation(CurrentCodeLocation()));
    console.WriteLine("");
  });
}

// The run has failed: what it wrote is not put in place of the files of an earlier run, which
// stay as they were (Files::AbandonAllFiles).
void CloseAndFinish(Console& console, Files& files) {
  files.AbandonAllFiles();
  if (console.IsInteractive()) {
    // WaitForKey shows the prompt first; a prompt that cannot be shown is not waited on.
    IgnoringConsoleFailure([&] {
      console.WriteLine("");
      console.WriteItem("Hit any key to return to system");
      console.WaitForKey();
    });
    IgnoringConsoleFailure([&] { console.WriteLine(""); });
  }
  IgnoringConsoleFailure([&] { console.Flush(); });
}

constexpr int kFailedRunStatus = 1;

}  // namespace

int ReportUnhandledError(std::int16_t errorNumber, Console& console, Files& files) {
  WriteReportLine(console, errorNumber);
  CloseAndFinish(console, files);
  return kFailedRunStatus;
}

int ReportBreak(Console& console, Files& files) {
  CloseAndFinish(console, files);
  return kFailedRunStatus;
}

}  // namespace farwatcher::io
