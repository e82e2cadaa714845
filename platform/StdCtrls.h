#pragma once
// A line of text placed on a window; presses on it belong to the window.

#include "platform/Component.h"

#include <QLabel>
#include <string>

class TLabel : public QLabel, public TComponent {
public:
  explicit TLabel(TComponent* AOwner) : QLabel(dynamic_cast<QWidget*>(AOwner)), TComponent(AOwner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& Value) {
    setText(QString::fromStdString(Value));
    if (FAutoSize) adjustSize();
  }
  void SetAutoSize(bool Value) { FAutoSize = Value; }

private:
  bool FAutoSize = true;
};
