#include "xml_document.h"

#include <sys/stat.h>

#include "plat/base/file_io.h"

namespace plat {
namespace {

constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// The parser itself keeps no stack, but what walks a tree usually does: a
// deeper document is refused as malformed.  Real ones nest a dozen levels.
constexpr int kMaxDepth = 256;
// Larger files are refused before they are read (projects are some MB).
constexpr off_t kMaxDocumentBytes = off_t{64} << 20;

// Depth-first, in document order, without recursion: fn(node, depth) for
// every node below `top` (depth 1 for its children); fn returns false to
// skip a node's children.
template <typename Fn>
void WalkBelow(pugi::xml_node top, Fn&& fn) {
  pugi::xml_node n = top.first_child();
  int depth = 1;
  while (n) {
    if (fn(n, depth) && n.first_child()) {
      n = n.first_child();
      ++depth;
      continue;
    }
    while (n != top && !n.next_sibling()) {
      n = n.parent();
      --depth;
    }
    if (n == top) break;
    n = n.next_sibling();
  }
}

bool DepthWithinLimit(const pugi::xml_document& doc) {
  bool ok = true;
  WalkBelow(doc, [&ok](pugi::xml_node, int depth) {
    if (depth > kMaxDepth) ok = false;
    return ok;
  });
  return ok;
}

void CollectText(pugi::xml_node node, std::string& out) {
  WalkBelow(node, [&out](pugi::xml_node c, int) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    return c.type() == pugi::node_element;
  });
}

bool FileTooLarge(std::string_view path) {
  struct stat st {};
  return ::stat(std::string(path).c_str(), &st) == 0 && st.st_size > kMaxDocumentBytes;
}

}  // namespace

bool XmlDocument::Load(std::string_view path) {
  std::string bytes;
  if (FileTooLarge(path) || !ReadWholeFile(path, bytes)) {
    doc_.reset();
    loaded_ = false;
    return false;
  }
  pugi::xml_parse_result r = doc_.load_buffer(bytes.data(), bytes.size(), kParse, pugi::encoding_auto);
  loaded_ = static_cast<bool>(r) && doc_.document_element() && DepthWithinLimit(doc_);
  if (!loaded_) doc_.reset();
  return loaded_;
}

bool XmlDocument::LoadXml(std::string_view text, bool keepLayout) {
  // The single-child whitespace rule would drop the layout between tags.
  unsigned flags = keepLayout ? ((kParse & ~pugi::parse_ws_pcdata_single) | pugi::parse_ws_pcdata) & ~pugi::parse_eol : kParse;
  pugi::xml_parse_result r = doc_.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
  loaded_ = static_cast<bool>(r) && doc_.document_element() && DepthWithinLimit(doc_);
  if (!loaded_) doc_.reset();
  return loaded_;
}

std::string XmlDocument::Xml() const {
  StringWriter w;
  doc_.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.out;
}

bool XmlDocument::Save(std::string_view path) const {
  if (!doc_.document_element()) return false;
  return WriteFileAtomic(path, Xml());
}

pugi::xml_node XmlDocument::DocumentElement() const { return doc_.document_element(); }

pugi::xml_node SelectSingleNode(pugi::xml_node node, std::string_view xpath) {
  if (!node || xpath.empty()) return {};
  try {
    pugi::xpath_node n = node.select_node(std::string(xpath).c_str());
    return n.node();
  } catch (const pugi::xpath_exception&) {
    return {};
  }
}

std::string NodeText(pugi::xml_node node) {
  if (!node) return "";
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return node.value();
  std::string out;
  CollectText(node, out);
  return out;
}

bool SetNodeText(pugi::xml_node node, std::string_view text) {
  if (!node) return false;
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return node.set_value(std::string(text).c_str());
  if (node.type() != pugi::node_element) return false;
  while (node.first_child()) node.remove_child(node.first_child());
  if (text.empty()) return true;
  return node.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

}  // namespace plat
