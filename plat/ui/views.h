#pragma once
// List view (report style: columns, items with sub-items) and tree view
// (nodes by key under a parent key).
#include <QTreeWidget>

#include <functional>
#include <string>

#include "plat/base/export.h"

namespace ui {

class Form;

class BRV_EXPORT ListView : public QTreeWidget {
 public:
  ListView(Form* form, const std::string& name, const char* type = "ListView", QWidget* container = nullptr);
  void AddColumn(const std::string& header, int widthTwips);
  // Returns the new item's index (1-based); sub-items fill columns 2...
  int AddItem(const std::string& text, const std::string& key = "");
  void SetSubItem(int index, int column, const std::string& text);
  std::string ItemText(int index, int column = 0) const;
  std::string ItemKey(int index) const;
  int Count() const { return topLevelItemCount(); }
  void Clear() { clear(); }
  // 0 when nothing is selected
  int SelectedIndex() const;
  void SetSelectedIndex(int index);
  std::function<void(int index)> OnItemClick;
};

class BRV_EXPORT TreeView : public QTreeWidget {
 public:
  TreeView(Form* form, const std::string& name, const char* type = "TreeView", QWidget* container = nullptr);
  // parentKey empty: a root node.  False when the key is taken or the
  // parent does not exist.
  bool AddNode(const std::string& parentKey, const std::string& key, const std::string& text);
  QTreeWidgetItem* Node(const std::string& key) const;
  std::string SelectedKey() const;
  bool Select(const std::string& key);
  void Clear() { clear(); }
  std::function<void(const std::string& key)> OnNodeClick;
};

}  // namespace ui
