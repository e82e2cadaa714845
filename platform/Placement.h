#pragma once
// Where a standard control stands and what it is called, in the names the
// windows use, whatever widget of the Qt side is beneath it.

#include "platform/Component.h"
#include "platform/Geometry.h"

#include <QString>
#include <QWidget>
#include <string>

template <class TWidget>
class TPlaced : public TWidget, public TComponent {
public:
  template <class... TArgs>
  explicit TPlaced(TComponent* AOwner, TArgs&&... Args) : TWidget(std::forward<TArgs>(Args)...), TComponent(AOwner) {}

  int Left() const { return this->x(); }
  int Top() const { return this->y(); }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) { this->setGeometry(ALeft, ATop, AWidth, AHeight); }
  void SetBounds(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  void SetPosition(int ALeft, int ATop) { this->move(ALeft, ATop); }
  // The control moves onto Parent, a window or a panel.
  void SetParentControl(TComponent* Parent) { this->setParent(dynamic_cast<QWidget*>(Parent)); }
  void Show() { this->show(); }
  // Just large enough for what it shows.
  void FitToContents() { this->adjustSize(); }
  // What a screen reader calls the control.
  void SetAccessibleName(const std::string& Value) { this->setAccessibleName(QString::fromStdString(Value)); }
};
