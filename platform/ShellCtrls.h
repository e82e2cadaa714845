#pragma once
// A tree of the file system's folders (no files), filled as the user opens
// them, below a root folder that can be changed.

#include "platform/Component.h"

#include <QTreeWidget>
#include <string>

class TShellTreeView : public QTreeWidget, public TComponent {
public:
  explicit TShellTreeView(TComponent* AOwner);

  const std::string& Root() const { return FRoot; }
  // Shows Path as the one top item, opened and selected.
  void SetRoot(const std::string& Path);
  bool ShowRoot() const { return rootIsDecorated(); }
  void SetShowRoot(bool Value) { setRootIsDecorated(Value); }

  // Full path of the selected folder; empty when none is selected.
  std::string SelectedPath() const;
  // Opens the tree down to Path (below the root), selects it and scrolls it
  // into view; false when it is not below the root or does not exist.
  bool SelectPath(const std::string& Path);

private:
  QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* Parent, const QString& Name, const QString& Path);
  void FillChildren(QTreeWidgetItem* Item);
  std::string FRoot;
};
