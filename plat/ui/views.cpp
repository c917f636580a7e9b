#include "plat/ui/views.h"

#include <QHeaderView>

#include "plat/ui/app.h"
#include "plat/ui/form.h"

namespace ui {
namespace {

constexpr int kKeyRole = Qt::UserRole + 1;

void Register(Form* form, QObject* w, const std::string& name, const char* type) {
  if (form)
    form->AddControl(w, name, type);
  else
    w->setObjectName(QString::fromStdString(name));
}

}  // namespace

ListView::ListView(Form* form, const std::string& name, const char* type, QWidget* container)
    : QTreeWidget(container ? container : form) {
  Register(form, this, name, type);
  setRootIsDecorated(false);
  setColumnCount(0);
  setHeaderLabels({});
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) {
    if (OnItemClick) OnItemClick(indexOfTopLevelItem(it) + 1);
  });
}

void ListView::AddColumn(const std::string& header, int widthTwips) {
  const int col = columnCount();
  setColumnCount(col + 1);
  headerItem()->setText(col, QString::fromStdString(header));
  setColumnWidth(col, TwipsToPixelsX(widthTwips));
}

int ListView::AddItem(const std::string& text, const std::string& key) {
  if (columnCount() == 0) setColumnCount(1);
  auto* it = new QTreeWidgetItem(this);
  it->setText(0, QString::fromStdString(text));
  it->setData(0, kKeyRole, QString::fromStdString(key));
  return Count();
}

void ListView::SetSubItem(int index, int column, const std::string& text) {
  if (QTreeWidgetItem* it = topLevelItem(index - 1)) it->setText(column, QString::fromStdString(text));
}

std::string ListView::ItemText(int index, int column) const {
  QTreeWidgetItem* it = topLevelItem(index - 1);
  return it ? it->text(column).toStdString() : std::string();
}

std::string ListView::ItemKey(int index) const {
  QTreeWidgetItem* it = topLevelItem(index - 1);
  return it ? it->data(0, kKeyRole).toString().toStdString() : std::string();
}

int ListView::SelectedIndex() const {
  QTreeWidgetItem* it = currentItem();
  return it ? indexOfTopLevelItem(it) + 1 : 0;
}

void ListView::SetSelectedIndex(int index) { setCurrentItem(topLevelItem(index - 1)); }

TreeView::TreeView(Form* form, const std::string& name, const char* type, QWidget* container)
    : QTreeWidget(container ? container : form) {
  Register(form, this, name, type);
  setHeaderHidden(true);
  setColumnCount(1);
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) {
    if (OnNodeClick) OnNodeClick(it->data(0, kKeyRole).toString().toStdString());
  });
}

bool TreeView::AddNode(const std::string& parentKey, const std::string& key, const std::string& text) {
  if (!key.empty() && Node(key)) return false;
  QTreeWidgetItem* it;
  if (parentKey.empty()) {
    it = new QTreeWidgetItem(this);
  } else {
    QTreeWidgetItem* parent = Node(parentKey);
    if (!parent) return false;
    it = new QTreeWidgetItem(parent);
  }
  it->setText(0, QString::fromStdString(text));
  it->setData(0, kKeyRole, QString::fromStdString(key));
  return true;
}

QTreeWidgetItem* TreeView::Node(const std::string& key) const {
  const QString k = QString::fromStdString(key);
  for (QTreeWidgetItemIterator i(const_cast<TreeView*>(this)); *i; ++i)
    if ((*i)->data(0, kKeyRole).toString() == k) return *i;
  return nullptr;
}

std::string TreeView::SelectedKey() const {
  QTreeWidgetItem* it = currentItem();
  return it ? it->data(0, kKeyRole).toString().toStdString() : std::string();
}

bool TreeView::Select(const std::string& key) {
  QTreeWidgetItem* it = Node(key);
  if (!it) return false;
  setCurrentItem(it);
  return true;
}

}  // namespace ui
