#include "upload/folder_tree.h"

#include <charconv>
#include <list>

namespace {

std::string ChildText(pugi::xml_node n, const char* name, bool& ok) {
  const pugi::xml_node c = n.child(name);
  if (!c) ok = false;
  return c.text().get();
}

bool ToLong(const std::string& text, int32_t& out) {
  size_t b = text.find_first_not_of(" \t\r\n");
  size_t e = text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  auto [p, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && p == last;
}

}  // namespace

CFolderTree::CFolderTree() { Clear(); }

void CFolderTree::Clear() {
  nodes_.clear();
  SelLeafNode = nullptr;
  auto root = std::make_unique<CFolderNode>();
  root->ID = 0;
  root->PID = -1;
  RootNode = root.get();
  nodes_.push_back(std::move(root));
}

CFolderNode* CFolderTree::GetLastChild(const CFolderNode* node) {
  CFolderNode* c = node->FirstChild;
  while (c && c->NextSibling) c = c->NextSibling;
  return c;
}

bool CFolderTree::Add(std::unique_ptr<CFolderNode> node, CFolderNode* pNode) {
  if (!node || !pNode || node->PID != pNode->ID || FindNode(node->ID)) return false;
  CFolderNode* last = GetLastChild(pNode);
  node->PrevSibling = last;
  if (last)
    last->NextSibling = node.get();
  else
    pNode->FirstChild = node.get();
  node->Parent = pNode;
  if (node->Uploadable && !SelLeafNode) SelLeafNode = node.get();
  nodes_.push_back(std::move(node));
  return true;
}

void CFolderTree::TrimLeafNodes() {
  for (size_t i = nodes_.size(); i-- > 1;) {
    CFolderNode* n = nodes_[i].get();
    if (n->FirstChild || n->Uploadable) continue;
    if (n->PrevSibling) n->PrevSibling->NextSibling = n->NextSibling;
    if (n->NextSibling) n->NextSibling->PrevSibling = n->PrevSibling;
    if (n->Parent && n->Parent->FirstChild == n) n->Parent->FirstChild = n->NextSibling;
    if (SelLeafNode == n) SelLeafNode = nullptr;
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

CFolderNode* CFolderTree::GetNextNode(const CFolderNode* refNode) const {
  if (!refNode) return nullptr;
  if (refNode->FirstChild) return refNode->FirstChild;
  for (const CFolderNode* n = refNode; n && n != RootNode; n = n->Parent)
    if (n->NextSibling) return n->NextSibling;
  return nullptr;
}

CFolderNode* CFolderTree::FindNode(int32_t dstID) const {
  for (const auto& n : nodes_)
    if (n->ID == dstID) return n.get();
  return nullptr;
}

bool SetFolderTree(CFolderTree& tree, pugi::xml_node parent, bool oneLevel, std::string& error) {
  error.clear();
  if (oneLevel) {
    for (pugi::xml_node item : parent.children("item")) {
      bool ok = true;
      auto node = std::make_unique<CFolderNode>();
      const std::string id = ChildText(item, "id", ok);
      node->name = ChildText(item, "name", ok);
      if (!ok || !ToLong(id, node->ID)) {
        error = "Folder item without a numeric id or a name";
        return false;
      }
      node->PID = 0;
      node->Uploadable = true;
      tree.Add(std::move(node), tree.RootNode);
    }
    tree.TrimLeafNodes();
    return true;
  }
  // Children may precede their parents: passes over what is left until a
  // pass places nothing.
  std::list<pugi::xml_node> pending;
  for (pugi::xml_node c : parent.children())
    if (c.type() == pugi::node_element) pending.push_back(c);
  while (!pending.empty()) {
    bool placed = false;
    for (auto it = pending.begin(); it != pending.end();) {
      bool ok = true;
      const std::string pidText = ChildText(*it, "pid", ok);
      int32_t pid = 0;
      if (!ok || !ToLong(pidText, pid)) {
        error = "Folder element without a numeric pid";
        return false;
      }
      CFolderNode* p = tree.FindNode(pid);
      if (!p) {
        ++it;
        continue;
      }
      auto node = std::make_unique<CFolderNode>();
      node->PID = pid;
      const std::string idText = ChildText(*it, "id", ok);
      node->name = ChildText(*it, "name", ok);
      node->Uploadable = ChildText(*it, "uploadable", ok) == "1";
      if (!ok || !ToLong(idText, node->ID)) {
        error = "Folder element without a numeric id, a name or an uploadable value";
        return false;
      }
      tree.Add(std::move(node), p);  // a repeated id is dropped
      it = pending.erase(it);
      placed = true;
    }
    if (!placed) {
      error = "Folder structure error!";
      return false;
    }
  }
  tree.TrimLeafNodes();
  return true;
}
