#pragma once
// The XML DOM the programs use: load from a file or a text, select by path
// expression, read texts and attributes, save.  Nodes are pugixml nodes.
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace plat {

class XmlDocument {
 public:
  XmlDocument() = default;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Both replace the document; false (and an empty document) on a parse
  // failure or a missing file.
  bool Load(std::string_view path);
  // keepLayout keeps whitespace between tags and CR LF line ends as they are.
  bool LoadXml(std::string_view text, bool keepLayout = false);
  // Writes the document as it is (no reformatting) through a temporary file.
  bool Save(std::string_view path) const;
  // The document's XML text, unformatted.
  std::string Xml() const;

  bool Loaded() const { return loaded_; }
  // The root element, or an empty node when there is none.
  pugi::xml_node DocumentElement() const;
  pugi::xml_document& Doc() { return doc_; }
  const pugi::xml_document& Doc() const { return doc_; }

 private:
  pugi::xml_document doc_;
  bool loaded_ = false;
};

// First node matching an XPath expression relative to node; empty when none
// or when the expression is invalid.
pugi::xml_node SelectSingleNode(pugi::xml_node node, std::string_view xpath);

// The text of a node as the DOM's "text" gives it: all descendant texts joined.
std::string NodeText(pugi::xml_node node);
// Replaces the node's content with one text (an attribute's value for an
// attribute node is set with its own value()).
bool SetNodeText(pugi::xml_node node, std::string_view text);

}  // namespace plat
