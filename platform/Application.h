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

  // Shows the main window and runs the message loop until it closes.
  int Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  void ProcessMessages();
  // Destroys the windows, last created first, so the main window goes last.
  void DestroyForms();

  void HandleException(const std::exception& E);
  // Runs Handler; an exception it raises is shown and swallowed.
  bool Invoke(const std::function<void()>& Handler) noexcept;

private:
  std::string FTitle;
  TForm* FMainForm = nullptr;
  std::vector<std::unique_ptr<TForm>> FForms;
  bool FTerminated = false;
};

TApplication& Application();
