#include "tools/framework/forms/FolderTree.h"

namespace Quorvex {

FolderNode* FindTreeNodeByPath(std::vector<FolderNode>& roots, const std::string& path)
{
    std::vector<FolderNode>* level = &roots;
    FolderNode* found = nullptr;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('\\', start);
        const std::string caption = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (caption.empty() && end == std::string::npos)
            return found; // a trailing '\'
        found = nullptr;
        if (level)
            for (FolderNode& node : *level)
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

} // namespace Quorvex
