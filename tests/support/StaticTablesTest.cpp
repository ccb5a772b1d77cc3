/*
 * Pins down constant tables and process-wide values that other engine code relies on: the medium
 * names looked up by code, the numbers given to registered window messages, and the temp folder
 * setting. The message test also registers names from several threads at once to show that a name
 * keeps one number. The folder test needs the setting untouched when it starts.
 */
#include "engine/support/files/EngineTempFolder.h"
#include "engine/support/tables/MediumNames.h"
#include "engine/support/host/RegisteredMessages.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(StaticTablesTest, MediumNamesByCode)
{
    // The position in the table is the medium code, so a name put in the middle would shift those
    // after it; the fixed indices below catch that.
    static_assert(std::size(kMediumNames) == 28);
    EXPECT_EQ(std::u16string(kMediumNames[0]), u"UNKNOWN");
    EXPECT_EQ(std::u16string(kMediumNames[9]), u"DVD-RW Sequential Recording");
    EXPECT_EQ(std::u16string(kMediumNames[21]), u"BD-R RRM");
    EXPECT_EQ(std::u16string(kMediumNames[27]), u"HD DVD-RW DL");
    std::set<std::u16string> distinct(std::begin(kMediumNames), std::end(kMediumNames));
    EXPECT_EQ(distinct.size(), 28u);
}

TEST(StaticTablesTest, RegisteredMessagesAreStablePerName)
{
    const EngineWindowMessages& engine = GetEngineWindowMessages();
    // 0xC000 to 0xFFFF is the range Windows uses for registered messages.
    EXPECT_GE(engine.burnDirect, 0xC000u);
    EXPECT_EQ(engine.burnDirect, KRegisterWindowMessage(u"WM_BURN_DIRECT"));
    EXPECT_EQ(engine.burnDone, KRegisterWindowMessage(u"WM_BURN_DONE"));
    EXPECT_EQ(engine.mediumChanged, KRegisterWindowMessage(u"WM_MEDIUM_CHANGED"));
    EXPECT_EQ(std::set<unsigned>({engine.burnDirect, engine.burnDone, engine.mediumChanged}).size(), 3u);
    EXPECT_EQ(KRegisterWindowMessage(KString()), 0u);

    // Threads registering the same names at once all get the same numbers.
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread appends to its own vector and no lock is
    // needed.
    std::vector<std::vector<unsigned>> got(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&got, t] {
            for (int i = 0; i < 50; ++i)
                got[t].push_back(KRegisterWindowMessage(KString::Formatted(u"TestMessage%d", i)));
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(got[t], got[0]);
    EXPECT_EQ(std::set<unsigned>(got[0].begin(), got[0].end()).size(), 50u);
    for (unsigned n : got[0]) {
        EXPECT_GE(n, 0xC000u);
        EXPECT_LE(n, 0xFFFFu);
    }
}

TEST(StaticTablesTest, TempFolderStartsEmptyAndKeepsWhatIsSet)
{
    EXPECT_TRUE(GetEngineTempFolder().IsEmpty());
    SetEngineTempFolder(u"/tmp/korvane");
    EXPECT_TRUE(GetEngineTempFolder() == u"/tmp/korvane");
    // Leaves the setting empty again, so the first check also holds when the test is repeated in
    // the same process.
    SetEngineTempFolder(KString());
    EXPECT_TRUE(GetEngineTempFolder().IsEmpty());
}

} // namespace
