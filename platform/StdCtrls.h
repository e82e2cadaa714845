#pragma once
// Labels, buttons and memos placed on a window.

// A line of text; presses on it belong to the window.

#include "platform/Component.h"
#include "platform/Graphics.h"
#include "platform/MessageBoxes.h"
#include "platform/Placement.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <string>

class TLabel : public TPlaced<QLabel> {
public:
  explicit TLabel(TComponent* AOwner) : TPlaced<QLabel>(AOwner, dynamic_cast<QWidget*>(AOwner)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& Value) {
    setText(QString::fromStdString(Value));
    if (FAutoSize) adjustSize();
  }
  void SetAutoSize(bool Value) { FAutoSize = Value; }
  void SetFont(const TFont& Value) { setFont(Value.AppliedTo(font())); }
  void SetFontColor(TColor Value);
  // In the label's font: the advance of Text, and Text with its middle left
  // out (an ellipsis in its place) so that it fits Width.
  int TextWidth(const std::string& Text) const;
  std::string ElideMiddle(const std::string& Text, int Width) const;

private:
  bool FAutoSize = true;
};

// A push button. Its ModalResult, when not mrNone, is given to its window
// on a click, which ends a modal showing; then OnClick runs.
class TButton : public TPlaced<QPushButton> {
public:
  TButton(TComponent* AOwner, QWidget* Parent);
  void SetCaption(const std::string& Value) { setText(QString::fromStdString(Value)); }
  TModalResult ModalResult = mrNone;
  std::function<void(TComponent* Sender)> OnClick;
};

// Multi-line text. The text is UTF-8; lines are split at line feeds.
class TMemo : public TPlaced<QPlainTextEdit> {
public:
  TMemo(TComponent* AOwner, QWidget* Parent);
  // Replaces the whole text.
  void SetText(const std::string& Value);
  // Adds one line after the last.
  void AddLine(const std::string& Line);
  int LineCount() const { return blockCount(); }
  std::string Line(int Index) const;
  std::string Text() const { return toPlainText().toStdString(); }

  void SetFont(const TFont& Value) { setFont(Value.AppliedTo(font())); }
  // A viewer's memo: no frame, read only, both scroll bars always shown,
  // long lines never wrapped (they scroll).
  void SetViewerStyle();
  // Tab stops every Columns widths of a space of the memo's font.
  void SetTabColumns(int Columns);
};

class TForm;
// The window's keys: Enter presses the focused button as Space does, and
// Escape presses Close, wherever the focus is (a memo included). Both go
// through the button's own click, so a disabled Close stays unpressed.
void UseCloseButtonForKeys(TForm& Form, TButton& Close);
