#pragma once

#include <list>
#include <map>
#include <string>

// One element of an XML tree: narrow (UTF-8) names, attribute values and
// text, held unescaped. Copies and moves keep every child's parent pointer
// on its new owner; a copied node itself has no parent.
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(std::string name);
    XmlNode(const XmlNode& other);
    XmlNode(XmlNode&& other) noexcept;
    // The target keeps its own parent.
    XmlNode& operator=(const XmlNode& other);
    XmlNode& operator=(XmlNode&& other) noexcept;

    // Byte-wise name order; each name once.
    std::map<std::string, std::string> attributes;
    // In document order.
    std::list<XmlNode> children;
    std::string name;
    // The character data outside the children.
    std::string text;
    // Not owned; null for the root.
    XmlNode* parent = nullptr;

    // The first child of that name. When there is none: null, or with
    // mustExist a thrown std::string naming the node and the child.
    XmlNode* GetSubNode(const std::string& childName, bool mustExist = false);
    const XmlNode* GetSubNode(const std::string& childName, bool mustExist = false) const;

    // Appends a child of that name and returns it.
    XmlNode& AddChild(std::string childName);

private:
    void AdoptChildren();
};
