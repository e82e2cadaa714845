#pragma once
// The design both plain windows of the shell share: a small caption with
// only a close box and the application title (the design's caption is
// empty), in the classic dialog colour and
// font, without a task-bar entry of its own (the main window has the one).
//
// Above: kept above the main window (the modal credits). The NFO viewer is
// not: the user goes back and forth between it and the main window, which
// must come to the front when clicked, as independent windows do; a window
// tied to the main one would stay above it and could hide it completely.

#include "app/uMain.h"
#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/WindowHints.h"

#include <QFont>
#include <QPalette>
#include <QShortcut>
#include <string>

enum class TToolWindowPlace { Beside, Above };

inline void DesignToolWindow(TForm& Form, const std::string& Name, int ClientWidth, int ClientHeight,
                             TToolWindowPlace Place) {
  Form.SetName(Name);
  Form.SetCaption("");
  Form.resize(ClientWidth, ClientHeight);
  Form.SetBorderStyle(bsToolWindow);
  if (Place == TToolWindowPlace::Above)
    Form.SetPopupParent(frmMain);
  else  // a window of its own, not one tied to another (X11: no WM_TRANSIENT_FOR)
    Form.setWindowFlags((Form.windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
  KeepWindowHints(Form, Application().Title(), true);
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
