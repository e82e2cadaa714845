#pragma once
// Base of the storage components: remembers the component that hosts it.

#include "platform/Component.h"

#include <string>

class TacComponent : public TComponent {
public:
  explicit TacComponent(TComponent* AOwner);

  std::string About;  // shown at design time only; never stored

  TComponent* HostComponent() const { return FHostComponent; }
  virtual void SetHostComponent(TComponent* Value);
  // The host when it is a window, else none.
  virtual TComponent* GetHostForm() const;
  virtual void AssignHostComponent(TComponent* Value) { SetHostComponent(Value); }

private:
  TComponent* FHostComponent;
};
