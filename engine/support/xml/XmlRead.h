#pragma once

#include <istream>
#include <string>

class XmlNode;

// Name case flags of XmlRead.
enum : int {
    kXmlUpperCaseNames = 1, // tag and attribute names upper-cased
    kXmlLowerCaseNames = 2, // lower-cased (when bit 0 is clear)
};

// Reads the document's root element (after an optional "<?...?>" prolog)
// into `root`, replacing its name, attributes, text and children. Entities
// and character references in values and text are replaced. On a malformed
// document returns false, leaves `root` empty and puts the reason in
// `error` when given.
bool XmlRead(std::istream& in, XmlNode& root, int flags, std::string* error = nullptr);
