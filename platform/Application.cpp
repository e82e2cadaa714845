#include "platform/Application.h"

#include "platform/Forms.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QDialog>

TApplication& Application() {
  static TApplication Instance;
  return Instance;
}

void TApplication::SetTitle(const std::string& Value) {
  // Not Qt's display name: Qt would add that to every title it hands the
  // window system ("Error — Maltrev's Installer"), and the boxes and
  // windows carry exactly their own captions.
  FTitle = Value;
}

void TApplication::AddForm(std::unique_ptr<TForm> Form) {
  if (!FMainForm) FMainForm = Form.get();
  FForms.push_back(std::move(Form));
}

int TApplication::Run() {
  QApplication::setQuitOnLastWindowClosed(false);
  if (!FMainForm || FTerminated) return FExitCode;
  // The task bar names the program by its title, not by the window's caption.
  FMainForm->setWindowTitle(QString::fromStdString(FTitle));
  FMainForm->Show();
  FRunning = true;
  const int Code = QApplication::exec();
  FRunning = false;
  return Code;
}

void TApplication::Terminate() {
  FTerminated = true;
  QApplication::exit(FExitCode);
}

void TApplication::Shutdown(int ExitCode) {
  if (FTerminated) return;
  FTerminated = true;
  FExitCode = ExitCode;
  CloseModalWindows();
  if (FModalLevel == 0) CloseMainForm();
}

void TApplication::EndModal() {
  --FModalLevel;
  if (FTerminated && FModalLevel == 0) CloseMainForm();
}

void TApplication::CloseModalWindows() {
  // Each one's loop ends once the code that opened it is back in it; a
  // window whose close handler refuses for now (a run that must stop
  // first) closes itself later.
  for (QWidget* Window : QApplication::topLevelWidgets()) {
    if (!Window->isVisible() || !Window->isModal()) continue;
    if (auto* Box = qobject_cast<QDialog*>(Window))
      Box->reject();
    else
      Window->close();
  }
}

void TApplication::CloseMainForm() {
  // During start-up Run has not begun: it returns at once instead.
  if (!FRunning || !FMainForm) return;
  FMainForm->Close();
  // Whatever the close handler decided, the program ends.
  QApplication::exit(FExitCode);
}

void TApplication::ProcessMessages() { QApplication::processEvents(); }

void TApplication::DestroyForms() {
  while (!FForms.empty()) {
    std::unique_ptr<TForm> Last = std::move(FForms.back());
    FForms.pop_back();
    if (Last.get() == FMainForm) FMainForm = nullptr;
    Last.reset();
  }
}

void TApplication::HandleException(const std::exception& E) { ShowErrorBox(E.what()); }

bool TApplication::Invoke(const std::function<void()>& Handler) noexcept {
  try {
    Handler();
    return true;
  } catch (const std::exception& E) {
    HandleException(E);
  } catch (...) {
    ShowErrorBox("An unexpected error occurred.");
  }
  return false;
}
