#include "driver/file_error.h"

#include "base/run_error.h"
#include "gamedata/channels.h"
#include "io/console.h"
#include "io/files.h"
#include "text/format.h"

namespace farwatcher::driver {

void ReportFileError(std::int16_t errorNumber, Session& session) {
  io::Console& console = session.console;
  const std::string& name = session.state.currentFileName;
  console.WriteLine("");
  console.WriteLine("");
  console.WriteLine("\a");
  console.WriteLine("*** PROGRAM ERROR ***");
  if (errorNumber == base::error::kFileNotFound) {
    console.WriteItem("UNABLE TO ACCESS FILE: ");
    console.WriteLine(name);
  } else if (errorNumber == base::error::kPathNotFound) {
    console.WriteItem("UNABLE TO LOCATE PATH FOR FILE: ");
    console.WriteLine(name);
  } else {
    console.WriteLine("");
    console.WriteLine("");
    console.WriteLine("\a");
    console.WriteItem("PROBLEMS ACCESSING FILE: ");
    console.WriteLine(name);
    console.WriteItem("ERROR CODE: ");
    console.WriteItem(text::ListNumberText(errorNumber));
    console.WriteLine("   (See Basic Manual, p. 392)");
  }
  // The run ends here: an output created already does not replace the earlier one.
  session.files.AbandonAllFiles();
  throw EndRun{1};
}

void CheckFilePresent(Session& session, const std::string& name) {
  try {
    session.state.currentFileName = name;
    session.files.OpenTextInput(gamedata::channel::kPresenceCheck, session.state.currentFileName);
    // Kept for the load that follows, which then opens nothing again.
    session.files.CloseFileKeepingIt(gamedata::channel::kPresenceCheck);
  } catch (const base::RunError& failure) {
    ReportFileError(failure.errorNumber, session);
  }
}

}  // namespace farwatcher::driver
