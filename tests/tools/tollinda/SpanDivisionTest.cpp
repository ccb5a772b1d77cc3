// The division of a compilation over discs: the disc list, the files no disc
// holds, the size panel, the disc-choice texts, and that each disc's
// preparation walk takes exactly the files the division counted for it.
#include <gtest/gtest.h>

#include <random>

#include "tests/tools/forms/FormFakes.h"
#include "tools/framework/compilation/DiscSpan.h"
#include "tools/data/tollinda/SpanDivision.h"
#include "tools/framework/forms/DiscSizes.h"

using namespace Quorvex;

namespace {

// Checks the arithmetic that spreads a compilation over discs and the texts made from it. Trees
// are built in memory with AddFolder and AddFile, ComputeSpanInfo turns a tree and its counts into
// a SpanInfo, and the tests compare its disc list, unfit files and size texts. The last test sets
// two separate paths against each other over random trees: FillDiscs, which lists the discs, and
// WalkDiscContent, which picks the files disc by disc. Both must agree on the files and bytes of a
// disc.
constexpr int kUDF = 0, kISO = 1;
constexpr std::int64_t kCdUsable = 729937920;

CompilationElement& AddFolder(CompilationElement& parent, const std::string& name)
{
    return parent.Append(NewFolderElement(name, "", false));
}

CompilationElement& AddFile(CompilationElement& parent, const std::string& name, std::int64_t size)
{
    // The source path names no file that these tests create; the size comes from the argument.
    return parent.Append(NewFileElement(name, "", false, size, "/src/" + name));
}

class SpanDivisionTest : public ::testing::Test {
protected:
    SpanInfo Compute(int disc, int fileSystem)
    {
        // The counts are taken afresh from the tree, so a test can call this right after adding
        // elements, with no recount of its own.
        return ComputeSpanInfo(&m_document.Root(), CountCompilation(m_document.Root()), disc, fileSystem,
                               m_fakes.services);
    }

    CompilationDocument m_document;
    FormFakes::Services m_fakes;
};

} // namespace

TEST(DiscSizesTest, UsableCapacitiesLabelsAndMedia)
{
    const std::int64_t usable[] = {729937920LL,   4664131584LL,  8464105472LL,  24920457216LL,
                                   49945772032LL, 99946070016LL, 127844483072LL};
    for (int i = 0; i < kDiscSizeCount; ++i)
        EXPECT_EQ(kDiscSizes[i].Usable(), usable[i]) << i;
    EXPECT_EQ(DiscSizeItems("MB", "GB").front(), "CD 700MB");
    EXPECT_EQ(DiscSizeItems("MB", "GB").back(), "Blu-ray XL 128GB");
    EXPECT_EQ(RequiredMediumName(bdBD128), "BD-R/RE XL");
    // A Blu-ray medium's size picks its entry; other codes keep the current one.
    EXPECT_EQ(DiscSizeFor(18, 100103356416.0, bdDVD), bdBD100);
    EXPECT_EQ(DiscSizeFor(20, 128001769472.0, bdDVD), bdBD128);
    EXPECT_EQ(DiscSizeFor(21, 25025314816.0, bdDVD), bdBD25);
    // Code 13 with size 0 leaves the current choice, so the result is the bdBD50 passed in.
    EXPECT_EQ(DiscSizeFor(13, 0, bdBD50), bdBD50);
}

TEST_F(SpanDivisionTest, EmptyCompilationNeedsOneEmptyDisc)
{
    const SpanInfo info = Compute(bdCD, kUDF);
    // A disc reads as bytes-files. Without files there is still one disc, so copies is 1 and not
    // 0.
    EXPECT_EQ(info.FileListTexts(), std::vector<std::string>{"0-0"});
    EXPECT_EQ(info.copies, 1);
    EXPECT_EQ(info.required, "x1");
    EXPECT_EQ(info.percent, 0);
    EXPECT_EQ(info.hint, "0%");
    EXPECT_EQ(info.total, "Size on disc: 0 MB (Files: 0, Folders: 0)");
    // 729,937,920 / 1,048,576 is 696.1, shown as whole megabytes; the 700 belongs to the label.
    EXPECT_EQ(info.free, "Free space: 696 MB");
    EXPECT_EQ(DiscChoiceLines(info.discs, m_fakes.services), std::vector<std::string>{"Disc 1  [0 MB,  0 files]"});
    EXPECT_EQ(UnfitFilesMessage(info.unfit, "CD 700MB", m_fakes.services), "");
}

TEST_F(SpanDivisionTest, DiscListByCase)
{
    struct Case {
        const char* what;
        int fileSystem;
        std::vector<std::int64_t> sizes; // files of one folder, in order
        std::vector<std::string> discs;
        std::size_t unfit;
    };
    // Bytes added to a file's size under each file system. A disc's sum must stay below the
    // capacity: with UDF, a file of capacity - 3,247 bytes costs exactly the capacity and fits no
    // disc, while one byte less fits with 729,937,919.
    const std::int64_t udf = 3247, iso = 1073;
    const Case cases[] = {
        {"one byte over: fits no disc", kUDF, {kCdUsable - udf}, {"0-0"}, 1},
        {"one byte under: fits alone", kUDF, {kCdUsable - udf - 1}, {"729937919-1"}, 0},
        {"an empty file after a nearly full disc", kUDF, {kCdUsable - udf - 1, 0}, {"729937919-1", "3247-1"}, 0},
        {"exactly the capacity: the last starts a disc",
         kISO,
         {400000000 - iso, kCdUsable - 400000000 - iso},
         {"400000000-1", "329937920-1"},
         0},
        {"one byte short of it: one disc", kISO, {400000000 - iso, kCdUsable - 400000001 - iso}, {"729937919-2"}, 0},
        {"ISO fits one disc", kISO, {kCdUsable / 2 - 2000, kCdUsable / 2 - 2000}, {"729936066-2"}, 0},
        {"UDF's larger cost needs two",
         kUDF,
         {kCdUsable / 2 - 2000, kCdUsable / 2 - 2000},
         {"364970207-1", "364970207-1"},
         0},
        {"an unfit file takes no place", kISO, {1000, kCdUsable, 2000}, {"5146-2"}, 1},
    };
    for (const Case& c : cases) {
        CompilationDocument document;
        // The folder adds nothing to the disc sums: two ISO files of 364,966,960 bytes give 2 x
        // (364,966,960 + 1,073) = 729,936,066.
        CompilationElement& folder = AddFolder(document.Root(), "data");
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            AddFile(folder, "f" + std::to_string(i), c.sizes[i]);
        const SpanInfo info =
            ComputeSpanInfo(&document.Root(), CountCompilation(document.Root()), bdCD, c.fileSystem, m_fakes.services);
        // With UDF the same pair would cost 2 x 364,970,207 = 729,940,414, over the capacity, so
        // the second file starts another disc.
        EXPECT_EQ(info.FileListTexts(), c.discs) << c.what;
        EXPECT_EQ(info.copies, static_cast<int>(c.discs.size())) << c.what;
        // An unfit file is listed apart and reserves no room: in the last case 1,000 + 1,073 +
        // 2,000 + 1,073 = 5,146 bytes go on one disc.
        EXPECT_EQ(info.unfit.size(), c.unfit) << c.what;
        EXPECT_EQ(info.dataSize, kCdUsable) << c.what;
    }
}

TEST_F(SpanDivisionTest, EmptyFoldersNeedNoDiscButCountInTheEstimate)
{
    AddFolder(AddFolder(m_document.Root(), "a"), "b");
    AddFolder(m_document.Root(), "c");
    const SpanInfo info = Compute(bdCD, kUDF);
    EXPECT_EQ(info.FileListTexts(), std::vector<std::string>{"0-0"});
    EXPECT_EQ(info.total, "Size on disc: 0 MB (Files: 0, Folders: 3)");
    // 729,937,920 - 3 x 3,247 bytes free.
    EXPECT_EQ(info.free, "Free space: 696 MB");
    // The estimate charges a folder as much as a file, 3 x 3,247 = 9,741 bytes, although the disc
    // list above charges it nothing.
    EXPECT_EQ(SpanEstimate(CountCompilation(m_document.Root()), kUDF), 3 * 3247);
}

TEST_F(SpanDivisionTest, SizePanelAboveOneGibibyte)
{
    AddFile(m_document.Root(), "big", 2147483648LL);
    const SpanInfo info = Compute(bdDVD, kUDF);
    // 2,147,486,895 of 4,664,131,584 bytes: 46 %, 2,516,644,689 bytes free.
    EXPECT_EQ(info.percent, 46);
    EXPECT_EQ(info.hint, "46%");
    EXPECT_EQ(info.free, "Free space: 2,400 MB");
    // The total changes to GB at this size, while the disc line below stays in MB with a thousands
    // separator.
    EXPECT_EQ(info.total, "Size on disc: 2.00 GB (Files: 1, Folders: 0)");
    EXPECT_EQ(DiscChoiceLines(info.discs, m_fakes.services), std::vector<std::string>{"Disc 1  [2,048 MB,  1 files]"});
}

TEST_F(SpanDivisionTest, UnfitMessageNamesTheFirstTwentyInWalkOrder)
{
    // This folder joins the root before the small file does, so its files come first in the walk
    // and in the message.
    CompilationElement& big = AddFolder(m_document.Root(), "big");
    AddFile(m_document.Root(), "small", 10);
    // 800,000,000 / 1,048,576 is 762.9, cut to 762 in the message.
    for (int i = 0; i < 25; ++i)
        AddFile(AddFolder(big, "d" + std::to_string(i)), "f" + std::to_string(i), 800000000);
    const SpanInfo info = Compute(bdCD, kUDF);
    ASSERT_EQ(info.unfit.size(), 25u);
    EXPECT_EQ(info.unfit.front(), "\\big\\d0\\f0 [762 MB]");
    // The small file is the one left to place: 10 + 3,247 = 3,257 bytes.
    EXPECT_EQ(info.FileListTexts(), std::vector<std::string>{"3257-1"});

    const std::string message = UnfitFilesMessage(info.unfit, "CD 700MB", m_fakes.services);
    std::string named;
    // All 25 files are in unfit, but the message names 20, each on a line of its own.
    for (int i = 0; i < 20; ++i)
        named += "\r\\big\\d" + std::to_string(i) + "\\f" + std::to_string(i) + " [762 MB]";
    EXPECT_EQ(message, "File size exceeds disc capacity CD 700MB\r" + named +
                           "\r\rYou cannot split single file into multiple files.\r"
                           "The program arranges files among several discs.");
}

TEST(DiscSelectionTest, ChosenDiscsByIndexText)
{
    const std::vector<std::string> chosen{"0", "2", "11"};
    EXPECT_TRUE(IsDiscSelected(chosen, 0));
    // Indexes are compared as whole texts: 1 is not found in "11".
    EXPECT_FALSE(IsDiscSelected(chosen, 1));
    EXPECT_TRUE(IsDiscSelected(chosen, 11));
    EXPECT_FALSE(IsDiscSelected(chosen, 12));
    // An empty list selects no disc; it does not stand for all of them.
    EXPECT_FALSE(IsDiscSelected({}, 0));
}

// For random trees: the division's lists, and the walk each disc's
// preparation makes, agree file for file.
TEST(DiscSpanPropertyTest, PreparationWalksMatchTheDivision)
{
    constexpr std::int64_t capacity = 100000;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // The standard fixes the output of mt19937 for a seed, so the seed printed by a failure
        // rebuilds the same tree.
        std::mt19937 random(seed);
        CompilationDocument document;
        std::vector<const CompilationElement*> files;
        // These pointers are kept while more children are appended, so the document has to leave
        // its elements at fixed addresses.
        std::vector<CompilationElement*> folders{&document.Root()};
        const int entries = static_cast<int>(random() % 60);
        for (int i = 0; i < entries; ++i) {
            CompilationElement& parent = *folders[random() % folders.size()];
            if (random() % 4 == 0) {
                folders.push_back(&AddFolder(parent, "d" + std::to_string(i)));
            } else {
                // Costs in steps of 10,000 bytes often fill a disc exactly.
                const std::int64_t size = random() % 40 == 0 ? 150000
                                          : random() % 2 ? static_cast<std::int64_t>(random() % 6 + 1) * 10000 - 1073
                                                         : static_cast<std::int64_t>(random() % 60000);
                AddFile(parent, "f" + std::to_string(i), size);
            }
        }
        // Walk order of the files.
        const std::function<void(const CompilationElement&)> collect = [&](const CompilationElement& node) {
            for (int i = 0; i < node.ChildCount(); ++i)
                node.Child(i).IsFolder() ? collect(node.Child(i)) : files.push_back(&node.Child(i));
        };
        collect(document.Root());

        DiscFill fill;
        fill.capacity = capacity;
        fill.fileSystem = kISO;
        FillDiscs(document.Root(), fill);
        // FillDiscs leaves the disc it was filling in current, so the caller has to add that last
        // one to the list.
        fill.discs.push_back(fill.current);
        // Unfit files are counted along with the placed ones, so a file dropped or counted twice
        // shows up as a wrong total.
        std::int64_t counted = static_cast<std::int64_t>(fill.unfit.size());
        for (const SpanDisc& disc : fill.discs) {
            EXPECT_LT(disc.bytes, capacity) << seed;
            counted += disc.files;
        }
        ASSERT_EQ(counted, static_cast<std::int64_t>(files.size())) << seed;
        if (!fill.unfit.empty())
            continue; // a run refuses such a compilation

        std::vector<const CompilationElement*> placed;
        // One placement serves all discs of a tree: it carries the progress of the earlier walks,
        // so it is created outside the loop.
        DiscPlacement placement;
        placement.dataSize = capacity;
        for (std::size_t disc = 0; disc < fill.discs.size(); ++disc) {
            // The byte count belongs to one disc and the caller must reset it; otherwise the next
            // disc would seem partly full from the start.
            placement.currentSize = 0;
            std::int64_t discFiles = 0, chains = 0;
            const bool more = WalkDiscContent(document.Root(), kISO, placement,
                                              {nullptr, [&](const CompilationElement&) { ++chains; },
                                               [&](const CompilationElement& file) {
                                                   placed.push_back(&file);
                                                   ++discFiles;
                                               }});
            // The walk returns true while files are left for a later disc, which must hold for all
            // discs but the last.
            EXPECT_EQ(more, disc + 1 < fill.discs.size()) << seed;
            EXPECT_EQ(discFiles, fill.discs[disc].files) << seed << " disc " << disc;
            EXPECT_EQ(placement.currentSize, fill.discs[disc].bytes) << seed << " disc " << disc;
            // The second callback is expected once on a later disc that receives files, and not at
            // all on the first disc.
            EXPECT_EQ(chains, disc > 0 && discFiles > 0 ? 1 : 0) << seed;
            if (!more)
                break;
        }
        // Pointers are compared in order, so this shows that the discs together take each file
        // once and in walk order.
        EXPECT_EQ(placed, files) << seed;
    }
}
