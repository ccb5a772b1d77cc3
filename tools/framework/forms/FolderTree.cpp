/*
 * Walks a folder tree along a '\'-separated path, one level of siblings per caption; the first
 * match on a level wins, and the result points into the caller's tree, so it lasts only while that
 * tree is not changed.
 */
#include "tools/framework/forms/FolderTree.h"

#include <utility>

namespace Quorvex {

const FolderNode* FindTreeNodeByPath(const std::vector<FolderNode>& roots, const std::string& path)
{
    const std::vector<FolderNode>* level = &roots;
    const FolderNode* found = nullptr;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        const std::string caption = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // "A\" ends here with A as the result, while an empty path ends here with none, as nothing
        // was found yet.
        if (caption.empty() && end == std::string::npos)
            return found; // a trailing '\'
        found = nullptr;
        if (level)
            for (const FolderNode& node : *level)
                if (node.caption == caption) {
                    found = &node;
                    break;
                }
        if (!found || end == std::string::npos)
            return found;
        level = &found->children;
        start = end + 1;
    }
}

FolderNode* FindTreeNodeByPath(std::vector<FolderNode>& roots, const std::string& path)
{
    // The same walk; the caller owns the tree it may change.
    return const_cast<FolderNode*>(FindTreeNodeByPath(std::as_const(roots), path));
}

} // namespace Quorvex
