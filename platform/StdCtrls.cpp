/*
 * Carries out clicks, text and fonts for buttons, labels and memos on top of Qt's widgets. A
 * button's click first hands ModalResult to its form, then runs OnClick through the application.
 * UseCloseButtonForKeys feeds the keyboard into that same click path. Text is converted between
 * UTF-8 strings and QString on the way in and out.
 */
#include "platform/StdCtrls.h"

#include "platform/Application.h"
#include "platform/Forms.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QPalette>
#include <QShortcut>
#include <QTextBlock>

TButton::TButton(TComponent* AOwner, QWidget* Parent) : TPlaced<QPushButton>(AOwner, Parent) {
  QObject::connect(this, &QPushButton::clicked, this, [this] {
    if (ModalResult != mrNone)
      if (auto* Form = dynamic_cast<TForm*>(window())) Form->SetModalResult(ModalResult);
    // OnClick is tested first because calling an empty std::function throws.
    if (OnClick) Application().Invoke([this] { OnClick(this); });
  });
}

TMemo::TMemo(TComponent* AOwner, QWidget* Parent) : TPlaced<QPlainTextEdit>(AOwner, Parent) {}

void TMemo::SetViewerStyle() {
  setFrameShape(QFrame::NoFrame);
  setReadOnly(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

// Fractional metrics keep the stops from drifting: with a space 4.5 pixels wide, 8 columns give
// 36, where a width rounded to 5 would give 40.
void TMemo::SetTabColumns(int Columns) { setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(' ') * Columns); }

int TLabel::TextWidth(const std::string& Text) const {
  return QFontMetrics(font()).horizontalAdvance(QString::fromStdString(Text));
}

std::string TLabel::ElideMiddle(const std::string& Text, int Width) const {
  return QFontMetrics(font()).elidedText(QString::fromStdString(Text), Qt::ElideMiddle, Width).toStdString();
}

void TLabel::SetFontColor(TColor Value) {
  // Works on a copy of the current palette, so the other colours stay.
  QPalette Colors = palette();
  Colors.setColor(QPalette::WindowText, Value);
  setPalette(Colors);
}

void UseCloseButtonForKeys(TForm& Form, TButton& Close) {
  for (TButton* Button : Form.findChildren<TButton*>()) Button->setAutoDefault(true);
  auto* Escape = new QShortcut(QKeySequence(Qt::Key_Escape), &Form);
  Escape->setContext(Qt::WindowShortcut);
  QObject::connect(Escape, &QShortcut::activated, &Close, &QAbstractButton::click);
}

void TMemo::SetText(const std::string& Value) { setPlainText(QString::fromStdString(Value)); }

void TMemo::AddLine(const std::string& Line) {
  // An empty memo holds one empty line already; the first line takes its place.
  if (document()->isEmpty())
    setPlainText(QString::fromStdString(Line));
  else
    appendPlainText(QString::fromStdString(Line));
}

// An Index outside the text gives an invalid block, whose text is empty.
std::string TMemo::Line(int Index) const { return document()->findBlockByNumber(Index).text().toStdString(); }
