// libFuzzer target: a content server's reply text through what the upload
// dialogs read of it: the folder reply with its folder tree, the version
// reply with its quota, the transfer reply and the error codes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plat/xml/xml_document.h"
#include "upload/folder_tree.h"
#include "upload/server_replies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  plat::XmlDocument doc;
  if (!doc.LoadXml(text)) return 0;
  upload::IsServerEnc(doc);
  const upload::FolderReply folder = upload::FolderReply::Read(doc);
  upload::IsPasswordRefused(folder.errInfo);
  for (bool oneLevel : {false, true}) {
    CFolderTree tree;
    std::string error;
    const pugi::xml_node root = doc.DocumentElement();
    if (!SetFolderTree(tree, oneLevel ? root : root.child("folder"), oneLevel, error)) continue;
    tree.TrimLeafNodes();
    size_t walked = 0;
    for (CFolderNode* n = tree.GetNextNode(tree.RootNode); n; n = tree.GetNextNode(n))
      if (++walked > tree.Count()) std::abort();  // the walk ends within the tree
  }
  const upload::VersionReply version = upload::VersionReply::Read(doc);
  if (version.malformed.empty()) {
    if (version.slideSize && (version.slideSize->first <= 0 || version.slideSize->second <= 0)) std::abort();
    upload::QuotaRefusal(version, upload::RequiredMegabytes(static_cast<int64_t>(size) << 20));
  }
  const upload::TransferReply transfer = upload::TransferReply::Read(doc);
  upload::IsWebLink(transfer.link);
  return 0;
}
