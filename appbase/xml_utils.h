#pragma once
// Dotted-path access to XML documents ("project.index": names below the root
// element, first match each), the first root attribute of a file, and the
// one-tag-per-line save.
#include <optional>
#include <string>
#include <string_view>

#include "plat/xml/xml_document.h"

namespace modXml {

pugi::xml_node SelectNodeByPath(const plat::XmlDocument& doc, std::string_view path);
std::string GetXmlText(const plat::XmlDocument& doc, std::string_view path, std::string_view def);
// "" when the element is missing; nullopt when it lacks the attribute.
std::optional<std::string> GetXmlAttr(const plat::XmlDocument& doc, std::string_view path, std::string_view attrName);
// Sets the value of the first node matching the path expression below node.
bool SetXmlValue(pugi::xml_node node, std::string_view xpath, std::string_view value);
// False when the reformatted text does not load or the file cannot be written
// (the file then stays as it was).
bool SaveXmlFormatted(plat::XmlDocument& doc, std::string_view fileName);

}  // namespace modXml

namespace modZqpXml {

// Value of the first attribute of the file's root element; "" on any failure.
std::string GetXmlRootAttr(std::string_view xmlFile);

}  // namespace modZqpXml
