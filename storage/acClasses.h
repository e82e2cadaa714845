#pragma once
// Base of the storage components: remembers the component that hosts it.

#include "platform/Component.h"

#include <string>

class TacComponent : public TComponent {
public:
  explicit TacComponent(TComponent* AOwner);

  std::string About;  // shown at design time only; never stored

  TComponent* HostComponent() const { return FHostComponent; }

private:
  TComponent* FHostComponent;
};
