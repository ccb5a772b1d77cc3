/*
 * Decides, file by file, what the current disc takes from a compilation. WalkDiscContent runs a
 * depth-first DiscWalk over the tree, which numbers the files and asks PlaceSpanFile about each;
 * the answer passes the file over, hands it to the visitor or ends the walk. DiscPlacement carries
 * the state from one disc to the next: the spanNode left by a full disc is where the next walk
 * starts placing.
 */
#include "tools/framework/compilation/DiscSpan.h"

namespace Quorvex {

std::int64_t SpanFileCost(const CompilationElement& file, int fileSystem)
{
    return file.Size() + EntryCostOnDisc(fileSystem);
}

SpanPlace PlaceSpanFile(DiscPlacement& disc, std::int64_t number, std::int64_t cost)
{
    if (number < disc.spanNode)
        return SpanPlace::EarlierDisc;
    // With a capacity of 100 and 60 used, a cost of 40 closes the disc and 39 still goes on.
    // currentSize leaves out the refused file.
    if (ClosesDisc(disc.currentSize, cost, disc.dataSize)) {
        disc.spanNode = number;
        return SpanPlace::DiscFull;
    }
    disc.spanFiles = disc.spanNode == 0 ? number : number - disc.spanNode + 1;
    disc.currentSize += cost;
    return SpanPlace::ThisDisc;
}

namespace {

class DiscWalk {
public:
    DiscWalk(int fileSystem, DiscPlacement& disc, const DiscContentVisitor& visitor)
        : m_fileSystem(fileSystem), m_disc(disc), m_visitor(visitor), m_started(disc.spanNode == 0)
    {
    }

    // False once the disc is full.
    bool Walk(const CompilationElement& node)
    {
        for (int i = 0; i < node.ChildCount(); ++i) {
            const CompilationElement& child = node.Child(i);
            if (child.IsFolder()) {
                if (m_started && m_visitor.folder)
                    m_visitor.folder(child);
                if (!Walk(child))
                    return false;
            } else if (!File(child)) {
                return false;
            }
        }
        return true;
    }

private:
    bool File(const CompilationElement& file)
    {
        const std::int64_t number = ++m_number;
        if (number >= m_disc.spanNode)
            m_started = true;
        // The folders around this file were entered before m_started was set, so the folder
        // callback missed them and folderChain has to supply them.
        if (StartsLaterDisc(m_disc, number) && m_visitor.folderChain)
            m_visitor.folderChain(file);
        switch (PlaceSpanFile(m_disc, number, SpanFileCost(file, m_fileSystem))) {
        case SpanPlace::EarlierDisc: return true;
        case SpanPlace::DiscFull: return false;
        case SpanPlace::ThisDisc:
            if (m_visitor.file)
                m_visitor.file(file);
            return true;
        }
        return true;
    }

    int m_fileSystem;
    DiscPlacement& m_disc;
    const DiscContentVisitor& m_visitor;
    bool m_started;
    std::int64_t m_number = 0;
};

} // namespace

bool WalkDiscContent(const CompilationElement& root, int fileSystem, DiscPlacement& disc,
                     const DiscContentVisitor& visitor)
{
    return !DiscWalk(fileSystem, disc, visitor).Walk(root);
}

} // namespace Quorvex
