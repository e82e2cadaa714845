#pragma once
// The application object: title, the windows it owns, the message loop, and
// the one boundary through which every handler runs, so that an error in a
// handler is shown in the standard error box and never crosses Qt's event
// dispatch.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

class TApplication {
public:
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value);

  TForm* MainForm() const { return FMainForm; }
  // Takes ownership; the first window created is the main window.
  void AddForm(std::unique_ptr<TForm> Form);
  template <class T, class... Args>
  T* CreateForm(Args&&... A) {
    auto Form = std::make_unique<T>(std::forward<Args>(A)...);
    T* Raw = Form.get();
    AddForm(std::move(Form));
    return Raw;
  }

  // Shows the main window and runs the message loop until it closes;
  // returns the exit code (0, or what Shutdown was given).
  int Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Ends the program from wherever it is, as closing the main window does:
  // open boxes and modal windows are closed and no new one is shown, the
  // main window closes once no modal window is left (its close handler
  // runs), and Run returns ExitCode. Asked during start-up, Run returns at
  // once. Only the first request counts.
  void Shutdown(int ExitCode);
  // Kept by the modal loops of the windows, so that a shutdown closes the
  // main window only once the last of them has returned.
  void BeginModal() { ++FModalLevel; }
  void EndModal();
  void ProcessMessages();
  // Destroys the windows, last created first, so the main window goes last.
  void DestroyForms();

  void HandleException(const std::exception& E);
  // Runs Handler; an exception it raises is shown and swallowed.
  bool Invoke(const std::function<void()>& Handler) noexcept;

private:
  std::string FTitle;
  TForm* FMainForm = nullptr;
  void CloseModalWindows();
  void CloseMainForm();

  std::vector<std::unique_ptr<TForm>> FForms;
  bool FTerminated = false;
  bool FRunning = false;  // inside Run's message loop
  int FExitCode = 0;
  int FModalLevel = 0;
};

TApplication& Application();
