#pragma once
// The component base: every window and every control or non-visual part of a
// window's design is a component with an owner. The owner destroys what it
// owns (last created first) and tells each part when the design has been
// read (Loaded).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TFiler;

enum TComponentStateFlag : uint32_t {
  csLoading = 1u << 0,
  csDestroying = 1u << 1,
};

class TComponent {
public:
  explicit TComponent(TComponent* AOwner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::vector<TComponent*>& Components() const { return FComponents; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* FindComponent(const std::string& AName) const;

  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& Value) { FName = Value; }

  // True for windows; lets code without the window classes recognise one.
  virtual bool IsForm() const { return false; }

  uint32_t ComponentState() const { return FState; }
  bool IsLoading() const { return FState & csLoading; }
  bool IsDestroying() const { return FState & csDestroying; }

  // Called on every owned component (and then on the owner) once the whole
  // design has been read.
  virtual void Loaded();
  // Declares the values a component keeps in design data beyond its plain
  // design code; the design reader and writer go through it.
  virtual void DefineProperties(TFiler& Filer);

  void BeginLoading();
  // Destroys the owned components, last created first.
  void DestroyComponents();

protected:
  void SetDestroying() { FState |= csDestroying; }

private:
  void InsertComponent(TComponent* Component) { FComponents.push_back(Component); }
  void RemoveComponent(TComponent* Component);

  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
  std::string FName;
  uint32_t FState = 0;
};
