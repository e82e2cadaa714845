// ace-extract: lists, tests and extracts ACE archives (ACE 1.0 and 2.0,
// solid, volume sets, encrypted) through the installer's ACE library.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ace/unacev2.h"
#include "common/printable.h"

namespace {

const char kUsage[] =
    "usage: ace-extract [options] l|t|x ARCHIVE [DIR]\n"
    "  l  list the entries\n"
    "  t  test every entry's CRC, writing nothing\n"
    "  x  extract into DIR (default: the current folder); nothing is ever\n"
    "     written outside DIR\n"
    "A volume set is read from its first volume (NAME.ace, then NAME.c00, ...),\n"
    "also when a later one is given.\n"
    "options:\n"
    "  -p PASSWORD   password of encrypted entries (else asked on the terminal)\n"
    "  -o            overwrite existing files (else they are kept)\n"
    "  -q            no progress on stderr\n"
    "  --help        this text\n"
    "exit codes:\n"
    "  0  every entry listed, tested or extracted\n"
    "  1  some entry failed: CRC error, wrong password, cannot be written,\n"
    "     or refused because its name leads outside DIR\n"
    "  2  wrong usage\n"
    "  3  the archive cannot be read: missing, not ACE, damaged, or a volume\n"
    "     of the set is missing (its first one too)\n";

constexpr int kExitOk = 0;
constexpr int kExitEntryFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitArchive = 3;

// Filled in by main before it calls the library and read by the callbacks, which receive only the
// library's records and so reach these options as globals.
struct Settings {
  bool overwrite = false;
  bool quiet = false;
  bool listing = false;
  std::string password;
  bool passwordGiven = false;
} settings;

// Kept for the whole run, so one answer serves every later encrypted entry. It has to outlive the
// callback, because the library is handed a pointer into it.
std::string typedPassword;
int lastPercent = -1;
// The first volume the library opened, and its number in its set.
std::string firstVolume;
// Counts from 0: a value above 0 means the set was opened at a later volume, and messages add 1.
uint32_t firstVolumeNumber = 0;
// An encrypted entry left out for want of a password.
bool entryLeftOut = false;

// On a terminal the percentage is one line rewritten in place; elsewhere (a
// pipe, a log file) each change is a line of its own, as the installer's
// unattended run writes it, so nothing runs together.
const bool progressInPlace = ::isatty(STDERR_FILENO) == 1;

// The five blanks cover the widest percentage, "100%". Away from a terminal there is nothing to
// erase, but the reset still happens, so the next percentage is printed even if it equals the last
// one.
void clearProgress() {
  if (lastPercent >= 0 && progressInPlace) std::fputs("\r     \r", stderr);
  lastPercent = -1;
}

// Unpacks the DOS bit fields, doubling the seconds: 0x00210000 gives "1980-01-01 00:00:00".
std::string dosTime(uint32_t t) {
  char s[32];
  std::snprintf(s, sizeof s, "%04u-%02u-%02u %02u:%02u:%02u", ((t >> 25) & 0x7F) + 1980, (t >> 21) & 0x0F,
                (t >> 16) & 0x1F, (t >> 11) & 0x1F, (t >> 5) & 0x3F, (t & 0x1F) * 2);
  return s;
}

const char* errorText(uint32_t code) {
  switch (code) {
    case ACE_ERROR_MEMORY: return "not enough memory";
    case ACE_ERROR_OPEN_ARCHIVE: return "cannot open the archive or its next volume";
    case ACE_ERROR_READ_ARCHIVE: return "read error, or the archive is cut short";
    case ACE_ERROR_BROKEN_ARCHIVE: return "the archive is damaged (or the password is wrong)";
    case ACE_ERROR_NOT_ACE: return "not an ACE archive";
    case ACE_ERROR_VERSION: return "made by a newer ACE version than this reader knows";
    case ACE_ERROR_NAME_USED_BY_DIR: return "a folder of that name is in the way";
    case ACE_ERROR_WRITE: return "write error";
    case ACE_ERROR_CREATE: return "cannot be created here, or its name leads outside the folder";
    case ACE_ERROR_METHOD: return "unknown compression method";
    case ACE_ERROR_DISK_FULL: return "no space left";
    case ACE_ERROR_READ_ONLY: return "the folder is write-protected";
    default: return "unknown error";
  }
}

// Every name from the archive (and every path) is shown escaped: the bytes
// are someone else's and must not drive the terminal.
std::string shown(const char* name) { return printable::escaped(name != nullptr ? name : ""); }

// Only reports; the answer is the same for every error, and the exit code comes later from the
// result main gets. The subject stays empty when the record names neither an entry nor an archive.
int32_t onError(AceErrorRecord* e) {
  clearProgress();
  std::string subject;
  if (e->Kind == ACE_KIND_ENTRY && e->File) subject = shown(e->File->Name);
  if (e->Kind == ACE_KIND_ARCHIVE && e->Archive) subject = shown(e->Archive->ArchiveName);
  // Relies on onState having recorded the volume opened first. With a recorded number of 2 the
  // message says "volume 3" and names the archive that could not be opened as the missing first
  // volume.
  if (e->Kind == ACE_KIND_ARCHIVE && e->Code == ACE_ERROR_OPEN_ARCHIVE && firstVolumeNumber > 0) {
    std::fprintf(stderr, "ace-extract: %s is volume %u of a set, whose first volume %s is missing\n",
                 shown(firstVolume.c_str()).c_str(), firstVolumeNumber + 1, subject.c_str());
    return ACE_ANSWER_GO_ON;
  }
  std::fprintf(stderr, "ace-extract: %s: %s\n", subject.c_str(), errorText(e->Code));
  return ACE_ANSWER_GO_ON;
}

// Reads a line from the terminal without echo; false without a terminal.
bool askPassword(const std::string& name, std::string& out) {
  // Opening the controlling terminal directly lets the prompt and the answer work even when the
  // standard streams are redirected.
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (tty == nullptr) return false;
  std::fprintf(tty, "Password for %s: ", name.c_str());
  std::fflush(tty);
  termios old{};
  const bool haveTerm = tcgetattr(fileno(tty), &old) == 0;
  if (haveTerm) {
    // Changes a copy, so that the saved settings can be put back exactly. TCSAFLUSH also discards
    // anything typed before the prompt.
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
  }
  char line[256] = {};
  const bool ok = std::fgets(line, sizeof line, tty) != nullptr;
  // Restored before the result of the read is looked at; returning first on failure would leave
  // the user's terminal without echo.
  if (haveTerm) tcsetattr(fileno(tty), TCSAFLUSH, &old);
  // The user's own Enter was not echoed, so the line is ended here.
  std::fputc('\n', tty);
  std::fclose(tty);
  if (!ok) return false;
  out = line;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return true;
}

// Answers the library's questions without stopping the run: a refused overwrite or a missing
// password concerns that entry, and unknown requests get a no.
int32_t onRequest(AceRequestRecord* r) {
  const std::string name = r->File ? shown(r->File->Name) : "";
  switch (r->Code) {
    case ACE_REQUEST_NEXT_VOLUME:
      return ACE_ANSWER_GO_ON;
    case ACE_REQUEST_OVERWRITE:
      if (settings.overwrite) return ACE_ANSWER_GO_ON;
      clearProgress();
      std::fprintf(stderr, "ace-extract: %s exists, kept (use -o to overwrite)\n", name.c_str());
      return ACE_ANSWER_NO;
    case ACE_REQUEST_PASSWORD:
      // Nothing to set here: main already put this password into the extract options.
      if (settings.passwordGiven) return ACE_ANSWER_GO_ON;
      // Prompts only while nothing has been typed. Pressing Enter alone counts as an answer but
      // leaves the string empty, so the next request prompts again.
      if (typedPassword.empty()) {
        clearProgress();
        if (!askPassword(name, typedPassword)) {
          std::fprintf(stderr, "ace-extract: %s is encrypted; give the password with -p\n", name.c_str());
          // Remembered because the library's result may still be success; main then turns exit
          // code 0 into 1.
          entryLeftOut = true;
          return ACE_ANSWER_NO;
        }
      }
      r->Global->DecryptPassword = typedPassword.c_str();
      return ACE_ANSWER_GO_ON;
    default:
      return ACE_ANSWER_NO;
  }
}

// Follows the run through the library's notifications: the first archive opened is remembered for
// onError, entries are listed or announced, progress is drawn and failed checksums are reported.
// It answers go on throughout, so a bad entry does not end the run here.
int32_t onState(AceStateRecord* s) {
  // The check for an empty name keeps the first volume only; later volumes of the set must not
  // replace it.
  if (s->Kind == ACE_KIND_ARCHIVE && s->Code == ACE_STATE_ARCHIVE && s->Archive && firstVolume.empty()) {
    firstVolume = s->Archive->ArchiveName != nullptr ? s->Archive->ArchiveName : "";
    firstVolumeNumber = s->Archive->VolumeNumber;
  } else if (s->Kind == ACE_KIND_ENTRY && s->Code == ACE_STATE_ENTRY && s->File) {
    const std::string name = shown(s->File->Name);
    if (settings.listing) {
      const bool folder = (s->File->Attributes & ACE_ATTRIBUTE_DIRECTORY) != 0;
      std::printf("%12llu  %s  %s%s%s\n", static_cast<unsigned long long>(s->File->Size), dosTime(s->File->Time).c_str(),
                  name.c_str(), folder ? "\\" : "", (s->File->Flags & ACE_FILE_ENCRYPTED) ? "  (encrypted)" : "");
    } else if (!settings.quiet) {
      clearProgress();
      std::fprintf(stderr, "%s %s\n", s->Operation == ACE_OPERATION_TEST ? "Testing" : "Extracting", name.c_str());
    }
  } else if (s->Kind == ACE_KIND_PROGRESS && !settings.quiet && s->Detail.Progress) {
    const AceProgressData& p = *s->Detail.Progress;
    // Rounds down, so 199 of 200 bytes shows 99%. A total of zero counts as finished, which avoids
    // dividing by it.
    const int percent = p.TotalSize ? static_cast<int>(p.TotalProcessed * 100 / p.TotalSize) : 100;
    // Writes only when the whole percentage changes, which keeps a log from filling with repeated
    // lines.
    if (percent != lastPercent) {
      std::fprintf(stderr, progressInPlace ? "\r%3d%%" : "%3d%%\n", percent);
      lastPercent = percent;
    }
  } else if (s->Kind == ACE_KIND_CHECKSUM && s->Detail.ChecksumOk == 0 && s->File) {
    clearProgress();
    std::fprintf(stderr, "ace-extract: %s: CRC error (damaged, or a wrong password)\n", shown(s->File->Name).c_str());
  }
  return ACE_ANSWER_GO_ON;
}

// The range test depends on the numeric order of the library's error constants: codes from
// ACE_ERROR_NAME_USED_BY_DIR to ACE_ERROR_READ_ONLY concern one entry, and other failures, lack of
// memory included, count against the archive.
int exitCodeOf(int32_t result) {
  if (result == ACE_SUCCESS) return kExitOk;
  if (result == ACE_CHECKSUM_FAILED || (result >= ACE_ERROR_NAME_USED_BY_DIR && result <= ACE_ERROR_READ_ONLY))
    return kExitEntryFailed;
  return kExitArchive;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    // Takes the next argument whatever it looks like, so a password may begin with a dash. A final
    // -p with no value falls through to the unknown option message.
    if (a == "-p" && i + 1 < argc) {
      settings.password = argv[++i];
      settings.passwordGiven = true;
    } else if (a == "-o") {
      settings.overwrite = true;
    } else if (a == "-q") {
      settings.quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "ace-extract: unknown option %s\n%s", a.c_str(), kUsage);
      return kExitUsage;
    } else {
      // A lone "-" also lands here as a positional argument, since options need at least two
      // characters.
      args.push_back(a);
    }
  }
  // The length test must come before strchr, which also finds the terminating zero of "ltx" and
  // would accept an empty command. Only x may have a folder after the archive.
  if (args.size() < 2 || args.size() > 3 || args[0].size() != 1 || std::strchr("ltx", args[0][0]) == nullptr ||
      (args[0] != "x" && args.size() == 3)) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  AceInitData init{};
  init.ErrorCallback = onError;
  init.RequestCallback = onRequest;
  init.StateCallback = onState;
  // The callbacks have to be registered before any archive call, since all messages, prompts and
  // listing lines come from them.
  ACEInitDll(&init);
  AceExtractData options{};
  // A named string, because the options keep only a pointer that must stay valid until the library
  // call returns.
  const std::string dir = args.size() == 3 ? args[2] : ".";
  options.DestinationDir = dir.c_str();
  options.Password = settings.password.c_str();
  const char command = args[0][0];
  // Set before the call below, during which onState reads it to choose between listing lines and
  // progress messages.
  settings.listing = command == 'l';
  const int32_t result = command == 'l'   ? ACEList(args[1].c_str(), &options)
                         : command == 't' ? ACETest(args[1].c_str(), &options)
                                          : ACEExtract(args[1].c_str(), &options);
  clearProgress();
  int code = exitCodeOf(result);
  // Raises only a success; a worse code from the library is kept.
  if (code == kExitOk && entryLeftOut) code = kExitEntryFailed;
  if (code == kExitOk && command != 'l' && !settings.quiet) std::fputs("All OK\n", stderr);
  return code;
}
