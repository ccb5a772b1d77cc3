/*
 * Checks disc identities, the signature check, the erasable and writable queries and the DVD-RW
 * question for drive groups against software recorders. Most tests load a medium in a given state,
 * with an image for its contents, and query the device opened on it. Tests that need several discs
 * replace the recorder and its state between them, while an identity taken earlier stays usable
 * for comparison.
 */
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/disc/SingleDiscID.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/drive/RecorderDeviceFixture.h"

#include <filesystem>
#include <memory>
#include <string>

using namespace DrvLib;
using Platform::MediumKind;
using Platform::MediumState;

class DiscIdTest : public RecorderDeviceTest {
protected:
    // A recorded image whose sector 32 starts with `mark`.
    static std::string MarkedImage(char mark)
    {
        // Sector 32 begins at byte 65536, well inside the 200 sectors, and only that one byte
        // depends on the mark.
        std::string image = PatternImage(200);
        image[32 * 2048] = mark;
        return image;
    }

    // A fresh disc: the previous recorder and its state file go first.
    void Fresh(MediumKind kind, MediumState state = MediumState::Blank, const std::string& image = std::string())
    {
        // The device goes before the recorder it works on. The directory is emptied only after
        // both are gone, so that Load starts without any state of the old disc.
        m_device.reset();
        m_recorder.reset();
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            std::filesystem::remove_all(entry.path());
        Load(kind, state, image);
    }

    // GetDiscID hands over ownership of a raw pointer, which is null when there is no medium.
    std::unique_ptr<IDiscID> Identity() { return std::unique_ptr<IDiscID>(m_device->GetDiscID()); }
};

TEST_F(DiscIdTest, RecordedDiscKeepsItsVolumeSectors)
{
    Load(MediumKind::DvdRom, MediumState::Closed, MarkedImage('A'));
    auto first = Identity();
    ASSERT_TRUE(first);
    const auto& single = dynamic_cast<const SingleDiscID&>(*first);
    EXPECT_EQ(single.FirstSession(), 1u);
    EXPECT_EQ(single.MediumType(), MediumType::DVDROM);
    const std::string image = MarkedImage('A');
    // Compares each kept block with the image at the block's own address, so a block read from the
    // wrong sector shows up with its index.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(single.Block(i)), 2048),
                  image.substr(size_t(SingleDiscID::kBlockAddresses[i]) * 2048, 2048))
            << i;
    // Reads the identity a second time, so equality has to come from the contents and not from the
    // same object.
    EXPECT_TRUE(first->IsSameDisc(Identity().get()));

    // Another disc differing in one byte of sector 32.
    Fresh(MediumKind::DvdRom, MediumState::Closed, MarkedImage('B'));
    auto second = Identity();
    ASSERT_TRUE(second);
    EXPECT_FALSE(first->IsSameDisc(second.get()));
    EXPECT_FALSE(first->IsSameDisc(nullptr));
}

// On a blank disc the kept sectors are all zero. Two blank discs therefore count as the same, even
// a DVD+R and a CD-R.
TEST_F(DiscIdTest, BlankDiscsCompareEqualAndNoMediumGivesNone)
{
    Load(MediumKind::DvdPlusR);
    auto blank = Identity();
    ASSERT_TRUE(blank);
    const auto& single = dynamic_cast<const SingleDiscID&>(*blank);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2048; ++j)
            ASSERT_EQ(single.Block(i)[j], 0);

    // The medium type is not compared.
    Fresh(MediumKind::CdR);
    auto other = Identity();
    ASSERT_TRUE(other);
    EXPECT_TRUE(blank->IsSameDisc(other.get()));

    Fresh(MediumKind::None);
    EXPECT_FALSE(Identity());
}

// After the six fixed letters, the seventh byte tells encryption by "e" and the eighth tells
// compression by "c". Either one alone is enough, neither gives ErrNoSignatureKind, and wrong or
// lower-case leading letters give ErrNoSignature.
TEST_F(DiscIdTest, CheckSignatureReadsTheKindLetters)
{
    struct Case {
        const char* head;
        int expected;
    };
    const Case cases[] = {
        {"ORBISKec", kSignatureEncryptedCompressed},
        {"ORBISKxc", kSignatureCompressed},
        {"ORBISKe\0", kSignatureEncrypted},
        {"ORBISK  ", ErrNoSignatureKind},
        {"ORBISQec", ErrNoSignature},
        {"orbiskec", ErrNoSignature},
    };
    for (const Case& c : cases) {
        std::string image = PatternImage(64);
        // The explicit length of 8 carries the zero byte of the third case into the image, where a
        // plain C string would end early.
        image.replace(0, 8, c.head, 8);
        Fresh(MediumKind::DvdRom, MediumState::Closed, image);
        EXPECT_EQ(m_device->CheckSignature(), c.expected) << std::string(c.head, 8);
    }
    // LBA 0 cannot be read on a blank disc.
    Fresh(MediumKind::DvdPlusR);
    EXPECT_EQ(m_device->CheckSignature(), ErrNoSignature);
}

TEST_F(DiscIdTest, ErasableAndWritableFollowDiscInformationAndMediumType)
{
    struct Case {
        MediumKind kind;
        MediumState state;
        bool failDiscInformation;
        bool erasable;
        bool writable;
    };
    const Case cases[] = {
        {MediumKind::CdRw, MediumState::Closed, false, true, false},
        {MediumKind::CdR, MediumState::Blank, false, false, true},
        {MediumKind::BdR, MediumState::Closed, false, false, false},
        {MediumKind::BdRe, MediumState::Closed, false, true, true},    // overwritable whatever its status
        {MediumKind::DvdRom, MediumState::Closed, true, false, false}, // no disc information
        {MediumKind::DvdPlusRw, MediumState::Closed, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Fresh(c.kind, c.state, c.state == MediumState::Blank ? std::string() : PatternImage(64));
        // Refuses READ DISC INFORMATION for good, because both queries below have to do without
        // it. The medium type alone then decides: the DVD-ROM is neither erasable nor writable,
        // the DVD+RW is both.
        if (c.failDiscInformation)
            m_recorder->Faults().FailCommand(0x51, {5, 0x24, 0}, Platform::kForever);
        EXPECT_EQ(m_device->IsErasable(), c.erasable);
        EXPECT_EQ(m_device->IsWritable(), c.writable);
    }
    // A single drive is not a group.
    EXPECT_FALSE(AllDrivesHoldDVDMinusRW(m_device.get()));
}

namespace {

// A drive group of blank recorders, one per medium.
class FakeGroup : public TargetPhysicalDevice, public IDeviceMembers {
public:
    FakeGroup(Platform::IScsiTarget& first, std::initializer_list<MediumKind> kinds)
        : TargetPhysicalDevice(first, MakeDescriptor("", "GROUP", "GROUP"))
    {
        for (MediumKind kind : kinds) {
            Platform::RecorderConfig config;
            config.loadedMedium = kind;
            std::string error;
            m_recorders.push_back(Platform::SoftwareRecorder::Create(config, error));
            m_members.push_back(
                std::make_unique<TargetPhysicalDevice>(*m_recorders.back(), MakeDescriptor("E:", "V", "P")));
        }
    }
    int GetMemberCount() override { return static_cast<int>(m_members.size()); }
    MMDevice& GetMember(int index) override { return *m_members.at(index); }

private:
    // Declared before the members, which refer to these recorders, so the members are destroyed
    // first.
    std::vector<std::shared_ptr<Platform::SoftwareRecorder>> m_recorders;
    std::vector<std::unique_ptr<TargetPhysicalDevice>> m_members;
};

} // namespace

// A group without members gives true, as no drive contradicts it. Restricted overwrite and
// sequential DVD-RW both count, while a single DVD+RW among the members makes the answer false.
TEST_F(DiscIdTest, AllDrivesHoldDVDMinusRWAsksEveryMemberOfAGroup)
{
    Load(MediumKind::None);
    EXPECT_TRUE(
        AllDrivesHoldDVDMinusRW(std::make_unique<FakeGroup>(*m_recorder, std::initializer_list<MediumKind>{}).get()));
    FakeGroup both(*m_recorder, {MediumKind::DvdMinusRwRestricted, MediumKind::DvdMinusRwSequential});
    EXPECT_TRUE(AllDrivesHoldDVDMinusRW(&both));
    FakeGroup mixed(*m_recorder, {MediumKind::DvdMinusRwSequential, MediumKind::DvdPlusRw});
    EXPECT_FALSE(AllDrivesHoldDVDMinusRW(&mixed));
}
