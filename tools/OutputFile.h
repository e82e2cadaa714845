// The file a write command of installer-files makes (add, replace, remove,
// create, set, pack and any later one): checked against the command's
// inputs before anything is read, written under a hidden temporary name
// beside it, and renamed over it only once whole. An interrupted command
// (SIGINT, SIGTERM, SIGHUP) removes its temporary file and ends with
// 128 + the signal's number; the old file stays as it was.
#pragma once

#include <string>
#include <vector>

class TOutputFile {
public:
  // Refuses (Exception with a sentence) an output that exists and is not a
  // regular file (a device, a FIFO, a folder), or that is one of Inputs
  // (the same file, by device and inode, whatever name reaches it). The
  // installer being edited is no such input: it may be the output, which
  // replaces it as a whole once the new one is complete.
  static void CheckTarget(const std::string& Path, const std::vector<std::string>& Inputs);

  // Creates the temporary file beside Path (Exception when it cannot).
  explicit TOutputFile(const std::string& Path);
  // Removes the temporary file unless Commit ran.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // The open temporary file; the caller closes it before Commit.
  int Handle() const { return FHandle; }
  // Puts the written file in Path's place (Exception when it cannot).
  void Commit();

private:
  std::string FPath;
  std::string FTemp;
  int FHandle = -1;
  bool FCommitted = false;
};

// A private folder for the files a command makes before its output (the
// volumes of a build): made under the system's temporary folder, and
// removed with everything in it when the command ends, fails or is
// interrupted. It holds files only, no folders.
class TTempFolder {
public:
  TTempFolder();  // Exception when it cannot be made
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder's path, without a trailing '/'.
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};
