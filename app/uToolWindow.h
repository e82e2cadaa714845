#pragma once
// The design both plain windows of the shell share: a tool window of the
// main window, without caption, in the classic dialog colour and font.

#include "app/uMain.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

#include <QFont>
#include <QPalette>
#include <QShortcut>
#include <string>

inline void DesignToolWindow(TForm& Form, const std::string& Name, int ClientWidth, int ClientHeight) {
  Form.SetName(Name);
  Form.SetCaption("");
  Form.resize(ClientWidth, ClientHeight);
  Form.SetBorderStyle(bsToolWindow);
  // One task-bar entry with the main window, and kept above it.
  Form.SetPopupParent(frmMain);
  Form.setPalette(QPalette(clBtnFace));
  Form.setFont(ClassicFont(11));
  Form.OldCreateOrder = false;
}

// The window's keys: Enter presses the focused button as Space does, and
// Escape presses Close, wherever the focus is (the memo included). Both go
// through the button's own click, so a disabled Close stays unpressed.
inline void UseCloseButtonForKeys(TForm& Form, TButton& Close) {
  for (TButton* Button : Form.findChildren<TButton*>()) Button->setAutoDefault(true);
  auto* Escape = new QShortcut(QKeySequence(Qt::Key_Escape), &Form);
  Escape->setContext(Qt::WindowShortcut);
  QObject::connect(Escape, &QShortcut::activated, &Close, &QAbstractButton::click);
}
