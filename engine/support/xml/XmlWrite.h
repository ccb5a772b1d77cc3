#pragma once

#include <ostream>

class XmlNode;

// Writes the node and its descendants from depth 0, two spaces of
// indentation per level, without a declaration. Attributes with an empty
// value are left out; values and text are escaped. `flags` is unused.
// Write failures show in the stream's state.
void XmlWrite(std::ostream& out, const XmlNode& node, int flags);
