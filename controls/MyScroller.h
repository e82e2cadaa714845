#pragma once
#include "platform/Forms.h"

#include <QLabel>
#include <string>
#include <vector>

class TMyScroller : public QLabel, public TComponent {
public:
  explicit TMyScroller(TComponent* AOwner);
  std::vector<std::string>& Strings() { return FStrings; }
  void SetStrings(const std::vector<std::string>& Value);
  void SetBounds(int Left, int Top, int Width, int Height) { setGeometry(Left, Top, Width, Height); }
  bool Active = false;
  unsigned Interval = 25;
  bool Transparent = false;
  void Loaded() override;

private:
  std::vector<std::string> FStrings;
};
