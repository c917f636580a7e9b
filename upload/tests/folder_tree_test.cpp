// The folder tree read from the server's replies: placement of children
// listed before their parents, dropped ids, trimming, pre-order walk.
#include "upload/folder_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Folder(int id, int pid, const std::string& name, bool up) {
  return "<f><id>" + std::to_string(id) + "</id><pid>" + std::to_string(pid) + "</pid><name>" + name +
         "</name><uploadable>" + (up ? "1" : "0") + "</uploadable></f>";
}

struct Read {
  pugi::xml_document doc;
  CFolderTree tree;
  std::string error;
  bool ok = false;
  Read(const std::string& xml, bool oneLevel) {
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    pugi::xml_node root = doc.document_element();
    ok = SetFolderTree(tree, oneLevel ? root : root.child("folder"), oneLevel, error);
  }
  // "name(child,child)" in pre-order from the root.
  std::vector<std::string> Walk() const {
    std::vector<std::string> out;
    for (CFolderNode* n = tree.GetNextNode(tree.RootNode); n; n = tree.GetNextNode(n)) out.push_back(n->name);
    return out;
  }
};

TEST(FolderTree, ChildBeforeParentIsPlacedAndWalkIsPreOrder) {
  Read r("<r><folder>" + Folder(11, 10, "A1", true) + Folder(20, 0, "B", true) + Folder(10, 0, "A", false) +
             Folder(12, 10, "A2", true) + "</folder></r>",
         false);
  ASSERT_TRUE(r.ok) << r.error;
  // A1 waited for the second pass; A2 followed A within the first.
  EXPECT_EQ(r.Walk(), (std::vector<std::string>{"B", "A", "A2", "A1"}));
  ASSERT_NE(r.tree.FindNode(11), nullptr);
  EXPECT_EQ(r.tree.FindNode(11)->Parent, r.tree.FindNode(10));
  EXPECT_EQ(r.tree.FindNode(11)->PrevSibling, r.tree.FindNode(12));
  // The first uploadable folder added is the choice.
  EXPECT_EQ(r.tree.SelLeafNode, r.tree.FindNode(20));
}

TEST(FolderTree, BranchesWithoutUploadableFolderGoHoweverDeep) {
  Read r("<r><folder>" + Folder(1, 0, "keep", false) + Folder(2, 1, "deep", false) + Folder(3, 2, "leaf", true) +
             Folder(4, 0, "gone", false) + Folder(5, 4, "gone2", false) + Folder(6, 5, "gone3", false) +
             Folder(7, 1, "emptyside", false) + "</folder></r>",
         false);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.Walk(), (std::vector<std::string>{"keep", "deep", "leaf"}));
  EXPECT_EQ(r.tree.FindNode(4), nullptr);
  EXPECT_EQ(r.tree.FindNode(1)->FirstChild, r.tree.FindNode(2));
  EXPECT_EQ(r.tree.FindNode(2)->NextSibling, nullptr);
  EXPECT_EQ(r.tree.Count(), 4u);  // root included
}

TEST(FolderTree, RepeatedIdAndIdZeroAreDropped) {
  Read r("<r><folder>" + Folder(5, 0, "first", true) + Folder(5, 0, "again", true) + Folder(0, 0, "zero", true) +
             "</folder></r>",
         false);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.Walk(), std::vector<std::string>{"first"});
}

TEST(FolderTree, UnresolvedParentIsStructureErrorAndKeepsWhatWasRead) {
  Read r("<r><folder>" + Folder(1, 0, "here", false) + Folder(2, 99, "orphan", true) + "</folder></r>", false);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Folder structure error!");
  // Untrimmed: the non-uploadable folder read so far stays.
  EXPECT_NE(r.tree.FindNode(1), nullptr);
}

TEST(FolderTree, MalformedElementsFailWithoutCrash) {
  for (const char* bad : {"<f><id>x</id><pid>0</pid><name>n</name><uploadable>1</uploadable></f>",
                          "<f><id>3</id><name>n</name><uploadable>1</uploadable></f>",
                          "<f><id>3</id><pid>0</pid><uploadable>1</uploadable></f>",
                          "<f><id>99999999999</id><pid>0</pid><name>n</name><uploadable>1</uploadable></f>"}) {
    Read r(std::string("<r><folder>") + bad + "</folder></r>", false);
    EXPECT_FALSE(r.ok) << bad;
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(FolderTree, ListFormMakesUploadableFoldersUnderTheServer) {
  Read r("<r><item><id>4</id><name>Maths</name></item><item><id>9</id><name>Art</name></item></r>", true);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.Walk(), (std::vector<std::string>{"Maths", "Art"}));
  EXPECT_TRUE(r.tree.FindNode(9)->Uploadable);
  EXPECT_EQ(r.tree.FindNode(9)->Parent, r.tree.RootNode);
}

TEST(FolderTree, ClearLeavesOnlyANewRoot) {
  Read r("<r><item><id>4</id><name>Maths</name></item></r>", true);
  r.tree.Clear();
  EXPECT_EQ(r.tree.Count(), 1u);
  EXPECT_EQ(r.tree.SelLeafNode, nullptr);
  EXPECT_EQ(r.tree.GetNextNode(r.tree.RootNode), nullptr);
  EXPECT_EQ(r.tree.RootNode->PID, -1);
}

}  // namespace
