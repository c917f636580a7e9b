#pragma once
// The content server's folder tree: the folders an account may see, read
// from the folder reply, trimmed to the folders that take an upload or lead
// to one.  The tree owns its nodes; the links only refer to them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

class CFolderNode {
 public:
  int32_t ID = 0;
  int32_t PID = 0;  // 0 under the server, -1 for the root
  std::string name;
  bool Uploadable = false;
  CFolderNode* Parent = nullptr;
  CFolderNode* FirstChild = nullptr;
  CFolderNode* PrevSibling = nullptr;
  CFolderNode* NextSibling = nullptr;
};

class CFolderTree {
 public:
  CFolderTree();
  CFolderTree(const CFolderTree&) = delete;
  CFolderTree& operator=(const CFolderTree&) = delete;

  CFolderNode* RootNode = nullptr;
  CFolderNode* SelLeafNode = nullptr;  // the chosen folder: none or uploadable

  void Clear();
  // Takes node as the last child of pNode; false (node dropped) when its
  // PID is not pNode's ID or its ID is taken.
  bool Add(std::unique_ptr<CFolderNode> node, CFolderNode* pNode);
  // Removes, in one pass from the last node back, every branch without an
  // uploadable folder.
  void TrimLeafNodes();
  // Pre-order successor; none after the last node.
  CFolderNode* GetNextNode(const CFolderNode* refNode) const;
  CFolderNode* FindNode(int32_t dstID) const;
  size_t Count() const { return nodes_.size(); }

 private:
  static CFolderNode* GetLastChild(const CFolderNode* node);
  std::vector<std::unique_ptr<CFolderNode>> nodes_;
};

// Fills tree from a reply element: oneLevel reads its "item" children as
// uploadable folders under the server; else its children are folders with
// "id", "pid", "name" and "uploadable".  False with error set to the text
// to show ("Folder structure error!" for parents never listed, or what is
// wrong with an element); the nodes read so far stay, untrimmed.
bool SetFolderTree(CFolderTree& tree, pugi::xml_node parent, bool oneLevel, std::string& error);
