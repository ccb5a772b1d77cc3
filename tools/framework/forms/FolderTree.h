// A folder tree as the image tools show it: each node a caption with its
// child folders, the first root being the image itself.
#pragma once

#include <string>
#include <vector>

namespace Quorvex {

struct FolderNode {
    std::string caption;
    std::vector<FolderNode> children;
};

// The node reached by following the '\'-separated captions of path from
// the first root, each caption matched exactly against a node and its
// following siblings; none when a caption has no match. An empty trailing
// part ends the walk at the node found so far.
FolderNode* FindTreeNodeByPath(std::vector<FolderNode>& roots, const std::string& path);
const FolderNode* FindTreeNodeByPath(const std::vector<FolderNode>& roots, const std::string& path);

} // namespace Quorvex
