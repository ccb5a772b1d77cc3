/*
 * Keeps the parent pointers of an element tree right while nodes are copied, moved and extended. A
 * node holds its children by value in a list, so whichever node receives a list must point those
 * children at itself.
 */
#include "engine/support/xml/XmlNode.h"

#include <utility>

XmlNode::XmlNode(std::string nodeName) : name(std::move(nodeName)) {}

XmlNode::XmlNode(const XmlNode& other)
    : attributes(other.attributes), children(other.children), name(other.name), text(other.text)
{
    AdoptChildren();
}

XmlNode::XmlNode(XmlNode&& other) noexcept
    : attributes(std::move(other.attributes)), children(std::move(other.children)), name(std::move(other.name)),
      text(std::move(other.text))
{
    AdoptChildren();
}

XmlNode& XmlNode::operator=(const XmlNode& other)
{
    if (this != &other) {
        // Copying first lets a node be assigned from one of its own descendants, which the
        // replacement of the children would otherwise destroy midway.
        XmlNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

XmlNode& XmlNode::operator=(XmlNode&& other) noexcept
{
    if (this != &other) {
        attributes = std::move(other.attributes);
        children = std::move(other.children);
        name = std::move(other.name);
        text = std::move(other.text);
        AdoptChildren();
    }
    return *this;
}

// One level is enough: copied children have adopted their own in their constructors, and moving a
// list leaves its elements, and so the grandchildren's parents, at the same addresses.
void XmlNode::AdoptChildren()
{
    for (XmlNode& child : children)
        child.parent = this;
}

const XmlNode* XmlNode::GetSubNode(const std::string& childName, bool mustExist) const
{
    for (const XmlNode& child : children) {
        if (child.name == childName)
            return &child;
    }
    if (!mustExist)
        return nullptr;
    if (children.empty())
        throw std::string("Empty sub_nodes list in GetSubNode() called for <" + name + "> node.");
    throw std::string("Node <" + name + "> has no subnode named <" + childName + ">.");
}

XmlNode* XmlNode::GetSubNode(const std::string& childName, bool mustExist)
{
    return const_cast<XmlNode*>(std::as_const(*this).GetSubNode(childName, mustExist));
}

XmlNode& XmlNode::AddChild(std::string childName)
{
    XmlNode& child = children.emplace_back(std::move(childName));
    child.parent = this;
    return child;
}
