// Program entry of the Windows build while it has no windows: the command
// line as on Linux (--unattended, --list, --check, --help, --version) from
// a console, with the same texts and exit codes; started without them it
// says how to install and ends.

#include "app/CommandLine.h"
#include "app/Unattended.h"
#include "payload/Payload.h"
#include "platform/DesignData.h"
#include "platform/Signals.h"
#include "platform/SysUtils.h"
#include "platform/WindowlessApplication.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

int Fail(const std::string& Message) {
  std::fprintf(stderr, "%s\n", Message.c_str());
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  UseConsoleStreamsAsIs();
  // argv is in the system code page, as every 8-bit text here is.
  const TCommandLine Command = ParseCommandLine(argc, argv);
  const std::string Program = CommandName(argc, argv);
  if (const std::optional<int> Answered = AnswerCommandLine(Command, Program)) return *Answered;
  if (Command.Mode == TCommandLine::Windows) {
    std::fprintf(stderr,
                 "This build of the installer installs only from the command line: %s --unattended --target "
                 "FOLDER\n",
                 Program.c_str());
    return kExitUsage;
  }

  try {
    WatchTerminationSignals(StopUnattendedRun);
  } catch (const Exception& E) {
    return Fail(E.Message());
  }
  std::unique_ptr<TPayloadCheck> Check;
  TDesignData Design;
  TDesignData InstallDesign;
  try {
    Design = TDesignData::Parse(FindOwnPayload(Check));
    InstallDesign = Design.Take("frmInstall");
  } catch (const Exception& E) {
    // A failure that a damaged block explains is reported as the damage.
    try {
      if (Check) Check->Verify();
    } catch (const EPayloadError& Damage) {
      return Fail(Damage.Message());
    }
    return Fail(E.Message());
  }
  TDesignData StorageDesign = Design.Take("FileStorage");
  return RunUnattended(Command, StorageDesign, InstallDesign, Check.get());
}
