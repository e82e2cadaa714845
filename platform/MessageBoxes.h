#pragma once
// The installer's message boxes, with the captions, icons and buttons the
// classic dialogs have.

#include "platform/Dialogs.h"

#include <memory>
#include <string>

class QMessageBox;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7;

enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;

// A plain box captioned with the application title.
void ShowMessage(const std::string& Text);
// A dialog with the icon and caption of its type; returns the button pressed.
TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons);
// The same with Default as the button Enter presses (one of Buttons), for a
// question whose careless answer must be the harmless one.
TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, TMsgDlgBtn Default);
// The standard error box (application title, stop icon).
void ShowErrorBox(const std::string& Text);
// Asks for one line of text; false when the user cancels.
bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);
// The same with the typed text masked, for passwords.
bool InputPassword(const std::string& Caption, const std::string& Prompt, std::string& Value);
// A MessageDlg box built while the program has time, before its text is
// known: its icon, caption, buttons and the fonts and styles they use are
// made then, so that showing it costs only laying out its text. It is shown
// once; a later box of the kind is built anew.
class TPreparedMessageDlg {
public:
  TPreparedMessageDlg(TMsgDlgType Type, TMsgDlgButtons Buttons);
  ~TPreparedMessageDlg();
  TPreparedMessageDlg(const TPreparedMessageDlg&) = delete;
  TPreparedMessageDlg& operator=(const TPreparedMessageDlg&) = delete;

  TMsgDlgType Type() const { return FType; }
  TMsgDlgButtons Buttons() const { return FButtons; }
  // Not shown yet.
  bool Ready() const { return FBox != nullptr; }
  // Shows Text as MessageDlg(Text, Type(), Buttons()) would and returns the
  // button pressed; once shown, MessageDlg it is.
  TModalResult Show(const std::string& Text);

private:
  TMsgDlgType FType;
  TMsgDlgButtons FButtons;
  std::unique_ptr<QMessageBox> FBox;
};
// Routes the storage's boxes (platform/Dialogs.h) to real message boxes.
void InstallGuiMessageBoxes();
