/*
 * Turns the program's arguments into a TCommandLine and answers the modes that need no installer
 * run. ParseCommandLine decides everything from argc and argv alone and reports a mistake as Mode
 * Wrong with a sentence in Problem, so it prints nothing itself. AnswerCommandLine then prints the
 * help, the version or that sentence and hands back an exit code. An empty result tells the caller
 * to go on with the mode chosen. No state is kept between the calls.
 */
#include "app/CommandLine.h"

#include "platform/FileUtils.h"

#include <cstdio>
#include <cstring>

namespace {

// Searching backwards from position 0 can match only at the very start, so the rest of Text is not
// scanned.
bool StartsWith(const std::string& Text, const char* Prefix) { return Text.rfind(Prefix, 0) == 0; }

}  // namespace

// Works in two passes: the first only asks whether any known option is present, the second reads
// the arguments strictly from left to right. The checks on combinations come after the second
// pass, so the order of the options does not matter to them.
TCommandLine ParseCommandLine(int argc, char** argv) {
  TCommandLine Command;
  bool Ours = false;
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    // The prefix test on --progress lets a misspelt style such as --progress=fancy reach the
    // second pass and be refused there, instead of being ignored.
    Ours = Ours || A == "--unattended" || A == "--help" || A == "--version" || A == "--list" || A == "--check" ||
           A == "--quiet" || A == "--target" || StartsWith(A, "--target=") || StartsWith(A, "--progress");
  }
  if (!Ours) return Command;

  auto Wrong = [&](const std::string& Problem) {
    Command.Mode = TCommandLine::Wrong;
    Command.Problem = Problem;
    return Command;
  };
  bool Unattended = false;
  bool HaveTarget = false;
  bool Quiet = false;
  bool Plain = false;
  std::string Reading;  // --list or --check
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    // Ends the parse at once, so whatever follows is not looked at; a mistake further left has
    // already been returned as Wrong.
    if (A == "--help" || A == "--version") {
      Command.Mode = A == "--help" ? TCommandLine::Help : TCommandLine::Version;
      return Command;
    }
    if (A == "--unattended") {
      Unattended = true;
    } else if (A == "--list" || A == "--check") {
      // Repeating the same option is accepted; only the mix of --list and --check is refused.
      if (!Reading.empty() && Reading != A) return Wrong(Reading + " and " + A + " cannot be combined.");
      Reading = A;
    } else if (A == "--quiet") {
      Quiet = true;
    } else if (A == "--progress=plain") {
      // Must stand before the prefix test below, which would refuse this valid style too.
      Plain = true;
    } else if (StartsWith(A, "--progress")) {
      return Wrong("Unknown progress style \"" + A + "\": the one there is, is --progress=plain.");
    } else if (A == "--target" || StartsWith(A, "--target=")) {
      if (HaveTarget) return Wrong("--target is given twice.");
      HaveTarget = true;
      if (A == "--target") {
        if (I + 1 >= argc) return Wrong("--target needs the folder to install into.");
        // Takes the next argument whatever it looks like and steps over it: "--target --quiet"
        // names a folder called --quiet and does not set Quiet.
        Command.Target = argv[++I];
      } else {
        Command.Target = A.substr(std::strlen("--target="));
      }
      // Catches both "--target=" and an empty argument after --target.
      if (Command.Target.empty()) return Wrong("--target needs the folder to install into.");
    } else if (!A.empty() && A[0] == '-') {
      return Wrong("Unknown option " + A + ".");
    } else {
      return Wrong("Unexpected argument \"" + A + "\".");
    }
  }
  if (Quiet && Plain) return Wrong("--quiet and --progress=plain cannot be combined.");
  if (!Reading.empty()) {
    if (Unattended || HaveTarget) return Wrong(Reading + " installs nothing: leave out --unattended and --target.");
    if (Plain) return Wrong("--progress=plain is for an unattended install.");
    Command.Mode = Reading == "--list" ? TCommandLine::List : TCommandLine::Check;
    if (Quiet) Command.Progress = TCommandLine::Quiet;
    return Command;
  }
  if (!Unattended) {
    if (HaveTarget) return Wrong("--target is only for an unattended install: add --unattended.");
    // Only --quiet or --progress=plain can have led here: every other option has returned by now,
    // and the two together were refused above.
    return Wrong(std::string(Quiet ? "--quiet" : "--progress=plain") + " is for an unattended install: add --unattended --target DIR.");
  }
  if (!HaveTarget) return Wrong("--unattended needs --target DIR, the folder to install into.");
  // At most one of the two flags is set here; with neither, the style is Lines.
  Command.Progress = Quiet ? TCommandLine::Quiet : Plain ? TCommandLine::Plain : TCommandLine::Lines;
  Command.Mode = TCommandLine::Unattended;
  return Command;
}

std::string UsageText(const std::string& Program) {
  return "Usage: " + Program + " --unattended --target DIR [--quiet | --progress=plain]\n"
         "       " + Program + " --list\n"
         "       " + Program + " --check [--quiet]\n"
         "       " + Program + " --version\n"
         "       " + Program + " --help\n"
         "\n"
         "--unattended --target DIR\n"
         "    Installs the release without windows or music: the support files are\n"
         "    written and removed as usual, and the release archive is extracted into\n"
         "    DIR, which is created with its parents when missing. Progress and every\n"
         "    message go to stderr. Existing files are overwritten, each named on\n"
         "    stderr first; an encrypted entry uses the configured archive password,\n"
         "    and without one it is skipped and the install fails.\n"
         "--quiet\n"
         "    No progress and no messages, only the errors of a run that fails.\n"
         "--progress=plain\n"
         "    For scripts: one line on stdout per entry written, PERCENT<tab>BYTES<tab>NAME\n"
         "    (the percentage and the bytes of the whole run so far; \"-\" when the\n"
         "    percentage cannot be known); messages stay on stderr.\n"
         "--list\n"
         "    Prints the release's entries with their sizes (a folder's name ends\n"
         "    in /), then their count and the sum. Installs nothing.\n"
         "--check\n"
         "    Checks the installer's stored files and tests every entry of the release\n"
         "    archive, writing nothing; a damage found is named on stderr.\n"
         "--version\n"
         "    Prints the installer's version and that of the RAR decoder it carries.\n"
         "\n"
         "Without these options the installer opens its windows.\n"
         "\n"
         "Exit codes: 0 installed (listed, whole), 1 failed (or damaged; the sentence on\n"
         "            stderr says why; a target that is not a folder or cannot be created\n"
         "            among them), 2 wrong usage,\n"
         "            130 interrupted (Ctrl-C, SIGTERM or SIGHUP stop the run as Cancel does).\n";
}

std::string VersionText() {
  // Starting from a std::string makes each + join text; two plain character arrays cannot be
  // added.
  return std::string("Maltrev's Installer ") + kInstallerVersion + "\n" +
         "RAR archives: libarchive " + INSTALLER_LIBARCHIVE_VERSION + " (Debian's source package), inside UnRAR.dll\n";
}

std::string CommandName(int argc, char** argv) {
  // A caller may start a program with an empty argument list, so both argc and argv[0] are tested
  // before use.
  return argc > 0 && argv[0] ? ExtractFileName(argv[0]) : "installer";
}

std::optional<int> AnswerCommandLine(const TCommandLine& Command, const std::string& Program) {
  switch (Command.Mode) {
    case TCommandLine::Help:
      std::fputs(UsageText(Program).c_str(), stdout);
      return kExitInstalled;
    case TCommandLine::Version:
      std::fputs(VersionText().c_str(), stdout);
      return kExitInstalled;
    case TCommandLine::Wrong:
      // Problem can quote the user's own arguments, so it is passed as data for %s and not as the
      // format.
      std::fprintf(stderr, "%s\n\n%s", Command.Problem.c_str(), UsageText(Program).c_str());
      return kExitUsage;
    // Windows, Unattended, List and Check end here, with nothing printed.
    default:
      return std::nullopt;
  }
}
