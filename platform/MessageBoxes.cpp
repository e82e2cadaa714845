#include "platform/MessageBoxes.h"

#include "platform/Application.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// Room a title bar takes besides its caption: the window menu, the
// minimise, maximise and close buttons and the margins between them, in
// the widest of the usual window managers' themes.
constexpr int kTitleBarRoom = 140;

// How wide a box must be for the window manager to show Caption whole in
// its title bar (titles are set in a bold face of about the box's size).
int WidthForCaption(const QWidget& Box, const QString& Caption) {
  QFont Title = Box.font();
  Title.setBold(true);
  return QFontMetrics(Title).horizontalAdvance(Caption) + kTitleBarRoom;
}

// A message box sizes itself to its text and buttons; a short text would
// leave its caption cut ("Maltre…taller"). A spacer across its grid keeps it
// at least as wide as the caption needs.
void FitCaption(QMessageBox& Box) {
  if (auto* Grid = qobject_cast<QGridLayout*>(Box.layout()))
    Grid->addItem(new QSpacerItem(WidthForCaption(Box, Box.windowTitle()), 0, QSizePolicy::Minimum),
                  Grid->rowCount(), 0, 1, Grid->columnCount());
}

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

struct TButtonPair {
  TMsgDlgBtn Btn;
  QMessageBox::StandardButton Std;
  TModalResult Result;
};
constexpr TButtonPair kButtonPairs[] = {{mbYes, QMessageBox::Yes, mrYes},
                                        {mbNo, QMessageBox::No, mrNo},
                                        {mbOK, QMessageBox::Ok, mrOk},
                                        {mbCancel, QMessageBox::Cancel, mrCancel}};

// Everything of a box but its text. Polished here, so that the style's
// icons and the fonts are loaded before it is shown.
// Default: the button Enter presses; 0 leaves the choice to Qt (the first
// accepting button).
std::unique_ptr<QMessageBox> BuildBox(QMessageBox::Icon Icon, const std::string& Caption, TMsgDlgButtons Buttons,
                                      unsigned Default = 0) {
  auto Box = std::make_unique<QMessageBox>(Icon, Q(Caption), QString());
  for (const TButtonPair& P : kButtonPairs)
    if (Buttons & P.Btn) {
      QPushButton* Button = Box->addButton(P.Std);
      if (Default == P.Btn) Box->setDefaultButton(Button);
    }
  FitCaption(*Box);
  Box->ensurePolished();
  return Box;
}

TModalResult ExecBox(QMessageBox& Box, const std::string& Text) {
  Box.setText(Q(Text));
  const int Pressed = Box.exec();
  for (const TButtonPair& P : kButtonPairs)
    if (Pressed == P.Std) return P.Result;
  return mrCancel;
}

TModalResult RunBox(QMessageBox::Icon Icon, const std::string& Caption, const std::string& Text,
                    TMsgDlgButtons Buttons, unsigned Default = 0) {
  // The program is ending: nobody is left to answer.
  if (Application().Terminated()) return mrCancel;
  return ExecBox(*BuildBox(Icon, Caption, Buttons, Default), Text);
}

}  // namespace

void ShowMessage(const std::string& Text) {
  RunBox(QMessageBox::NoIcon, Application().Title(), Text, mbOK);
}

TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons) {
  return RunBox(IconOf(Type), CaptionOf(Type), Text, Buttons);
}

TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, TMsgDlgBtn Default) {
  return RunBox(IconOf(Type), CaptionOf(Type), Text, Buttons, Default);
}

void ShowErrorBox(const std::string& Text) {
  RunBox(QMessageBox::Critical, Application().Title(), Text, mbOK);
}

TPreparedMessageDlg::TPreparedMessageDlg(TMsgDlgType Type, TMsgDlgButtons Buttons)
    : FType(Type), FButtons(Buttons), FBox(BuildBox(IconOf(Type), CaptionOf(Type), Buttons)) {
  // Its window too: where it stands and whom it belongs to are settled as
  // it shows, so only the making of the window is done ahead.
  FBox->winId();
}

TPreparedMessageDlg::~TPreparedMessageDlg() = default;

TModalResult TPreparedMessageDlg::Show(const std::string& Text) {
  if (!FBox || Application().Terminated()) return MessageDlg(Text, FType, FButtons);
  const std::unique_ptr<QMessageBox> Box = std::move(FBox);
  return ExecBox(*Box, Text);
}

namespace {
bool AskText(const std::string& Caption, const std::string& Prompt, std::string& Value, QLineEdit::EchoMode Echo) {
  if (Application().Terminated()) return false;
  QInputDialog Dialog;
  Dialog.setWindowTitle(Q(Caption));
  Dialog.setLabelText(Q(Prompt));
  Dialog.setTextEchoMode(Echo);
  Dialog.setTextValue(Q(Value));
  // The dialog takes its size from its layout's minimum: the text field
  // is what may be widened.
  if (auto* Field = Dialog.findChild<QLineEdit*>()) Field->setMinimumWidth(WidthForCaption(Dialog, Dialog.windowTitle()));
  if (Dialog.exec() != QDialog::Accepted) return false;
  Value = Dialog.textValue().toStdString();
  return true;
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
