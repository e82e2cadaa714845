#include "platform/Application.h"

#include "platform/Forms.h"
#include "platform/MessageBoxes.h"

#include <QApplication>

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
  if (!FMainForm || FTerminated) return 0;
  // The task bar names the program by its title, not by the window's caption.
  FMainForm->setWindowTitle(QString::fromStdString(FTitle));
  FMainForm->Show();
  return QApplication::exec();
}

void TApplication::Terminate() {
  FTerminated = true;
  QApplication::quit();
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
