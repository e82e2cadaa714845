#pragma once
// A tree of the file system's folders (no files), filled as the user opens
// them, below a root folder that can be changed.

#include "platform/Component.h"
#include "platform/Placement.h"

#include <QTreeWidget>
#include <optional>
#include <string>

class TShellTreeView : public TPlaced<QTreeWidget> {
public:
  explicit TShellTreeView(TComponent* AOwner);

  const std::string& Root() const { return FRoot; }
  // Shows Path as the one top item, opened and selected.
  void SetRoot(const std::string& Path);
  // As SetRoot(Root), then opens the tree down to Folder, selects it and
  // opens it too; the root stays selected when Folder is empty, missing or
  // not below Root. The folders are read when the tree is first shown or
  // asked for its selection, not here: reading "/" and the way down is
  // among the slowest steps of creating the window, and the user may never
  // open it.
  void SetRootLater(const std::string& Root, const std::string& Folder);
  bool ShowRoot() const { return rootIsDecorated(); }
  void SetShowRoot(bool Value) { setRootIsDecorated(Value); }

  // Full path of the selected folder; empty when none is selected.
  std::string SelectedPath() const;
  // Opens the tree down to Path (below the root), its parents expanded,
  // selects it and scrolls it into view (reading again a level that lacks a
  // folder made since it was read); false when it is not below the root or
  // does not exist.
  bool SelectPath(const std::string& Path);

protected:
  void showEvent(QShowEvent* Event) override;

private:
  // Builds the tree SetRootLater asked for, if it is not built yet.
  void FillStart();
  QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* Parent, const QString& Name, const QString& Path);
  void FillChildren(QTreeWidgetItem* Item);
  // Reads Item's sub-folders again.
  void Refill(QTreeWidgetItem* Item);
  static QTreeWidgetItem* ChildNamed(QTreeWidgetItem* Item, const QString& Name);
  std::string FRoot;
  // The folder to open once the tree is built, while it is not.
  std::optional<std::string> FStartFolder;
};
