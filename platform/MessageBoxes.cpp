#include "platform/MessageBoxes.h"

#include "platform/Application.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

QMessageBox::Icon IconOf(TMsgDlgType Type) {
  switch (Type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

std::string CaptionOf(TMsgDlgType Type) {
  switch (Type) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirm";
    case TMsgDlgType::mtCustom: break;
  }
  return Application().Title();
}

TModalResult RunBox(QMessageBox::Icon Icon, const std::string& Caption, const std::string& Text,
                    TMsgDlgButtons Buttons) {
  // The program is ending: nobody is left to answer.
  if (Application().Terminated()) return mrCancel;
  QMessageBox Box(Icon, Q(Caption), Q(Text));
  struct Pair { TMsgDlgBtn Btn; QMessageBox::StandardButton Std; TModalResult Result; };
  const Pair Pairs[] = {{mbYes, QMessageBox::Yes, mrYes},
                        {mbNo, QMessageBox::No, mrNo},
                        {mbOK, QMessageBox::Ok, mrOk},
                        {mbCancel, QMessageBox::Cancel, mrCancel}};
  for (const Pair& P : Pairs)
    if (Buttons & P.Btn) Box.addButton(P.Std);
  const int Pressed = Box.exec();
  for (const Pair& P : Pairs)
    if (Pressed == P.Std) return P.Result;
  return mrCancel;
}

}  // namespace

void ShowMessage(const std::string& Text) {
  RunBox(QMessageBox::NoIcon, Application().Title(), Text, mbOK);
}

TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons) {
  return RunBox(IconOf(Type), CaptionOf(Type), Text, Buttons);
}

void ShowErrorBox(const std::string& Text) {
  RunBox(QMessageBox::Critical, Application().Title(), Text, mbOK);
}

namespace {
bool AskText(const std::string& Caption, const std::string& Prompt, std::string& Value, QLineEdit::EchoMode Echo) {
  if (Application().Terminated()) return false;
  bool Ok = false;
  const QString Answer = QInputDialog::getText(nullptr, Q(Caption), Q(Prompt), Echo, Q(Value), &Ok);
  if (Ok) Value = Answer.toStdString();
  return Ok;
}
}  // namespace

bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  return AskText(Caption, Prompt, Value, QLineEdit::Normal);
}

bool InputPassword(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  return AskText(Caption, Prompt, Value, QLineEdit::Password);
}

void InstallGuiMessageBoxes() {
  SetMessageBoxHandler([](const std::string& Text, const std::string& Caption, TMsgDlgType Type) {
    RunBox(IconOf(Type), Caption, Text, mbOK);
  });
}
