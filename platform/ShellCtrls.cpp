/*
 * Shows folders as tree items that carry their full path and a flag telling whether their
 * sub-folders were read. Expanding an item runs FillChildren through itemExpanded, so a level is
 * read from disk when it is first opened. SetRootLater only stores the root and start folder;
 * showEvent, SelectedPath and SelectPath call FillStart, which then builds the tree once.
 * SelectPath walks down by name, rereading a level that lacks the wanted folder.
 */
#include "platform/ShellCtrls.h"

#include <QDir>
#include <QHeaderView>

namespace {
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;
}  // namespace

TShellTreeView::TShellTreeView(TComponent* AOwner)
    : TPlaced<QTreeWidget>(AOwner, dynamic_cast<QWidget*>(AOwner)) {
  setHeaderHidden(true);
  setColumnCount(1);
  // Hidden, the header still names the column to a screen reader.
  setHeaderLabel(QStringLiteral("Folder"));
  setAccessibleName(QStringLiteral("Folders"));
  setIndentation(19);
  setRootIsDecorated(false);
  connect(this, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* Item) { FillChildren(Item); });
  // The tree shows folder names only: where the selected one lies is told
  // by its hint, and a screen reader reads it as the tree's description.
  connect(this, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* Item) {
    const QString Path = Item ? Item->data(0, kPathRole).toString() : QString();
    setToolTip(Path);
    setAccessibleDescription(Path);
  });
}

QTreeWidgetItem* TShellTreeView::AddFolderItem(QTreeWidgetItem* Parent, const QString& Name, const QString& Path) {
  auto* Item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(this);
  Item->setText(0, Name);
  Item->setData(0, kPathRole, Path);
  Item->setData(0, kFilledRole, false);
  // Opening shows the sub-folders, if any; the arrow is offered until then.
  Item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return Item;
}

void TShellTreeView::FillChildren(QTreeWidgetItem* Item) {
  if (Item->data(0, kFilledRole).toBool()) return;
  // Marked before reading, so an empty or unreadable folder is not read again at the next opening;
  // Refill clears the mark.
  Item->setData(0, kFilledRole, true);
  const QString Path = Item->data(0, kPathRole).toString();
  QDir Dir(Path);
  // Hidden folders are not listed, as QDir::Hidden is not given, so SelectPath does not find them
  // below the root either.
  const QStringList Names =
      Dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& Name : Names) AddFolderItem(Item, Name, Dir.filePath(Name));
  if (Names.isEmpty()) Item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TShellTreeView::SetRootLater(const std::string& Root, const std::string& Folder) {
  // Until FillStart runs the tree is empty, though Root() gives the new root already.
  clear();
  FRoot = Root;
  FStartFolder = Folder;
}

void TShellTreeView::FillStart() {
  if (!FStartFolder) return;
  const std::string Folder = std::move(*FStartFolder);
  // Cleared before SelectPath, which calls FillStart itself and must find nothing left to build.
  FStartFolder.reset();
  SetRoot(FRoot);
  if (!Folder.empty() && SelectPath(Folder)) currentItem()->setExpanded(true);
}

void TShellTreeView::showEvent(QShowEvent* Event) {
  FillStart();
  QTreeWidget::showEvent(Event);
}

void TShellTreeView::SetRoot(const std::string& Path) {
  FStartFolder.reset();
  FRoot = Path;
  clear();
  const QString Q = QString::fromStdString(Path);
  QString Name = QDir(Q).dirName();
  // dirName is empty for "/", which is then shown as "/" itself.
  if (Name.isEmpty()) Name = Q;
  QTreeWidgetItem* Top = AddFolderItem(nullptr, Name, QDir::cleanPath(Q));
  // Expanding emits itemExpanded, which reads the first level.
  Top->setExpanded(true);
  setCurrentItem(Top);
}

std::string TShellTreeView::SelectedPath() const {
  // Asked before it was shown, the tree is built now: the answer is the
  // same either way.
  const_cast<TShellTreeView*>(this)->FillStart();
  const QTreeWidgetItem* Item = currentItem();
  return Item ? Item->data(0, kPathRole).toString().toStdString() : std::string();
}

bool TShellTreeView::SelectPath(const std::string& Path) {
  FillStart();
  if (topLevelItemCount() == 0) return false;
  QTreeWidgetItem* Item = topLevelItem(0);
  const QString Root = Item->data(0, kPathRole).toString();
  const QString Target = QDir::cleanPath(QString::fromStdString(Path));
  // The added slash keeps "/usr2" from counting as below "/usr"; a root of "/" already ends in
  // one.
  if (Target != Root && !Target.startsWith(Root == "/" ? Root : Root + "/")) return false;
  // With root "/usr", "/usr/share/doc" leaves the parts "share" and "doc"; the root itself leaves
  // none and is selected.
  const QStringList Parts = Target.mid(Root.size()).split('/', Qt::SkipEmptyParts);
  for (const QString& Part : Parts) {
    FillChildren(Item);
    QTreeWidgetItem* Next = ChildNamed(Item, Part);
    // A folder made since the level was read (Create) is read in now.
    if (!Next) {
      Refill(Item);
      Next = ChildNamed(Item, Part);
    }
    if (!Next) return false;
    Item->setExpanded(true);
    Item = Next;
  }
  setCurrentItem(Item);
  scrollToItem(Item);
  return true;
}

QTreeWidgetItem* TShellTreeView::ChildNamed(QTreeWidgetItem* Item, const QString& Name) {
  for (int I = 0; I < Item->childCount(); ++I)
    if (Item->child(I)->text(0) == Name) return Item->child(I);
  return nullptr;
}

void TShellTreeView::Refill(QTreeWidgetItem* Item) {
  const bool Open = Item->isExpanded();
  // takeChildren hands the items over to the caller, so they are deleted here, with everything
  // read below them.
  for (QTreeWidgetItem* Child : Item->takeChildren()) delete Child;
  Item->setData(0, kFilledRole, false);
  Item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  FillChildren(Item);
  Item->setExpanded(Open);
}
