#include "appbase/xml_utils.h"

#include "appbase/common_text.h"

namespace modXml {

pugi::xml_node SelectNodeByPath(const plat::XmlDocument& doc, std::string_view path) {
  pugi::xml_node node = doc.DocumentElement();
  if (!node || path.empty()) return {};
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    std::string name(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    node = node.child(name.c_str());
    if (!node) return {};
    if (dot == std::string_view::npos) return node;
    start = dot + 1;
  }
}

std::string GetXmlText(const plat::XmlDocument& doc, std::string_view path, std::string_view def) {
  pugi::xml_node n = SelectNodeByPath(doc, path);
  return n ? plat::NodeText(n) : std::string(def);
}

std::optional<std::string> GetXmlAttr(const plat::XmlDocument& doc, std::string_view path, std::string_view attrName) {
  pugi::xml_node n = SelectNodeByPath(doc, path);
  if (!n) return std::string();
  pugi::xml_attribute a = n.attribute(std::string(attrName).c_str());
  if (!a) return std::nullopt;
  return std::string(a.value());
}

bool SetXmlValue(pugi::xml_node node, std::string_view xpath, std::string_view value) {
  pugi::xml_node target = plat::SelectSingleNode(node, xpath);
  if (!target) {
    // An attribute step ("@ver") selects an attribute, not a node.
    if (!node || xpath.empty()) return false;
    try {
      pugi::xpath_node x = node.select_node(std::string(xpath).c_str());
      if (x.attribute()) return x.attribute().set_value(std::string(value).c_str());
    } catch (const pugi::xpath_exception&) {
    }
    return false;
  }
  return plat::SetNodeText(target, value);
}

bool SaveXmlFormatted(plat::XmlDocument& doc, std::string_view fileName) {
  std::string text = modGlobal::StripTabs(doc.Xml());
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '>' && i + 1 < text.size() && text[i + 1] == '<') out += "\r\n";
  }
  if (!doc.LoadXml(out, true)) return false;
  return doc.Save(fileName);
}

}  // namespace modXml

namespace modZqpXml {

std::string GetXmlRootAttr(std::string_view xmlFile) {
  plat::XmlDocument doc;
  if (!doc.Load(xmlFile)) return "";
  pugi::xml_attribute a = doc.DocumentElement().first_attribute();
  return a ? std::string(a.value()) : std::string();
}

}  // namespace modZqpXml
