// The project base: type table, factory, refused tree edits and the
// option mask.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "engine/projects/ISupportMultisession.h"
#include "engine/projects/ProjectFactory.h"
#include "engine/support/errors/EngineErrors.h"
#include "tests/testkit/TempDir.h"

namespace {

// A project type that overrides no tree hook, with a chosen option mask.
class BareProject : public Projects::IProject, public Projects::ISupportMultisession {
public:
    // The mask is handed out unchanged by GetSupportedOptions, so a test decides through it which
    // options the base class accepts and returns.
    explicit BareProject(CallBacks* callbacks, std::uint32_t mask = 0x42) : IProject(callbacks), m_mask(mask) {}

    int SetDefaultOptions() override { return 0; }
    int SetIgnoreFileExist(bool) override { return ErrNotForProjectType; }
    // The audio code matches the type under which MakeBare is registered below, so a project from
    // the factory can be checked against the code that was asked for.
    int GetProjectType() override { return Projects::kProjectAudio; }
    std::uint32_t GetSupportedOptions() override { return m_mask; }
    bool IsMediumSupported(DrvLib::MediumType) override { return true; }
    std::uint64_t GetImageSize() override { return 0; }
    int Prepare(DrvLib::MMDevice*) override { return 0; }
    int CreateBurnTasks(DrvLib::MMDevice*, std::unique_ptr<TaskList>&) override { return 0; }
    int ImportSession(const FileSys::Directory&) override { return 0; }

private:
    std::uint32_t m_mask;
};

// A plain function, because the registry takes a function pointer. It receives just the callbacks,
// so its projects have the default mask.
std::unique_ptr<Projects::IProject> MakeBare(CallBacks* callbacks)
{
    return std::make_unique<BareProject>(callbacks);
}

KString Text(const char16_t* field)
{
    return KString(field);
}

} // namespace

TEST(ProjectFactory, UnknownCodesGiveNoProjectAndBadParameter)
{
    // One value below the valid codes and two above. The error starts at 0 in each round, so the
    // code seen must have been stored by that call.
    for (int type : {-1, 11, 1000}) {
        int error = 0;
        EXPECT_EQ(Projects::CreateProjectByType(type, nullptr, &error), nullptr) << type;
        EXPECT_EQ(error, ErrBadParameter) << type;
    }
}

TEST(ProjectFactory, RegisteredMakerServesItsTypeUntilRemoved)
{
    // Audio projects come from a layer above: until registered the code
    // is known but not built.
    int error = 0;
    EXPECT_EQ(Projects::CreateProjectByType(Projects::kProjectAudio, nullptr, &error), nullptr);
    EXPECT_EQ(error, ErrNotImplemented);

    // The registration outlasts this test's locals, so it has to be taken back at the end or later
    // tests in the same process would find audio projects available.
    ASSERT_TRUE(Projects::RegisterProjectMaker(Projects::kProjectAudio, &MakeBare));
    auto project = Projects::CreateProjectByType(Projects::kProjectAudio, nullptr, &error);
    ASSERT_TRUE(project);
    // The variable still held ErrNotImplemented from the call before, so this also shows that
    // success overwrites the error.
    EXPECT_EQ(error, ErrNone);
    EXPECT_EQ(project->GetProjectType(), Projects::kProjectAudio);
    // Fresh projects have every option not set until their defaults.
    Projects::ProjectOptions options;
    project->GetOptions(options);
    // The fields are optional, and EXPECT_FALSE asks whether one is set, not what it holds. An
    // option set to false would fail here.
    EXPECT_FALSE(options.WriteMethod);
    EXPECT_FALSE(options.EjectAfterBurn);

    // Registering a null maker removes the present one and counts as success. The type then
    // answers ErrNotImplemented again, not ErrBadParameter, since its code is still known.
    EXPECT_TRUE(Projects::RegisterProjectMaker(Projects::kProjectAudio, nullptr));
    EXPECT_EQ(Projects::CreateProjectByType(Projects::kProjectAudio, nullptr, &error), nullptr);
    EXPECT_EQ(error, ErrNotImplemented);
    EXPECT_FALSE(Projects::RegisterProjectMaker(11, &MakeBare));
}

TEST(ProjectBase, TreeEditsATypeDoesNotTakeAreRefused)
{
    // The file and folder really exist, so the refusals below come from the project type and not
    // from a bad source path.
    TempDir dir;
    const std::string source = dir.Write("a.txt", "a");
    BareProject project(nullptr);
    EXPECT_EQ(project.AddFile(KString(source.c_str()), KString(), KString(), 0), ErrNotAllowedForBurner);
    EXPECT_EQ(project.AddFileEx(KString(source.c_str()), KString(), KString(), 0, 0, -1), ErrNotAllowedForBurner);
    EXPECT_EQ(project.AddDir(KString(dir.Path().c_str()), KString(), KString(), 0x7F, true, 0), ErrNotAllowedForBurner);
    EXPECT_EQ(project.CreateDir(Text(u"folder"), KString()), ErrNotAllowedForBurner);
    EXPECT_EQ(project.GetRoot()->GetSize(), 0u);
    EXPECT_EQ(project.GetImageTargetKinds(), DrvLib::MediumType::CDRW);
}

TEST(ProjectBase, OptionsOutsideTheMaskReadAsNotSetAndAreIgnored)
{
    BareProject project(nullptr, Projects::SupportedOptionsOf(Projects::kProjectAudio));
    Projects::ProjectOptions in;
    in.VolumeLabel = KString(u"Label");
    in.WriteMethod = 1;
    in.JolietFileSystem = true;
    in.EjectAfterBurn = false;
    in.Finalize = false;
    in.RockRidgeFileSystem = true;
    in.TestBurn = true;
    // Options outside the mask are dropped silently: the call still returns 0. Of the seven set
    // here, the write method, eject and test burn come back.
    ASSERT_EQ(project.ApplyOptions(in), 0);

    Projects::ProjectOptions out;
    project.GetOptions(out);
    EXPECT_FALSE(out.VolumeLabel);
    EXPECT_EQ(out.WriteMethod, 1);
    // Compared with false rather than tested with EXPECT_FALSE: the option has to be present and
    // hold false, whereas the ones outside the mask have to be empty.
    EXPECT_EQ(out.EjectAfterBurn, false);
    EXPECT_FALSE(out.JolietFileSystem);
    EXPECT_FALSE(out.Finalize);
    EXPECT_FALSE(out.RockRidgeFileSystem);
    EXPECT_EQ(out.TestBurn, true);
}

TEST(ProjectBase, ApplyOptionsKeepsOutOfRangeValuesOut)
{
    struct Case {
        std::int32_t writeMethod;
        // Optional, so that a row can leave the cache size out altogether, which differs from
        // giving a bad number.
        std::optional<std::int32_t> cacheSize;
        std::int32_t wantWriteMethod, wantCacheSize;
    };
    const Case cases[] = {
        {3, std::nullopt, 0, 8388608}, // unknown write method and no cache size: unchanged
        {2, -5, 2, 524288},            // negative cache: the minimum
        {1, 524288, 1, 524288},
        {0, 1000000, 0, 999424}, // rounded down to whole sectors
    };
    for (const Case& c : cases) {
        // A new project with known starting values for each row, so "unchanged" means 0 and
        // 8388608 and nothing carries over from the row before.
        BareProject project(nullptr, 0x1FF);
        Projects::ProjectOptions start;
        start.WriteMethod = 0;
        start.CacheSize = 8388608;
        project.ApplyOptions(start);
        Projects::ProjectOptions in;
        in.WriteMethod = c.writeMethod;
        in.CacheSize = c.cacheSize;
        project.ApplyOptions(in);
        Projects::ProjectOptions out;
        project.GetOptions(out);
        EXPECT_EQ(out.WriteMethod, c.wantWriteMethod) << c.writeMethod;
        EXPECT_EQ(out.CacheSize, c.wantCacheSize) << c.cacheSize.value_or(-1);
    }
}

TEST(ProjectBase, ContinuedDiscHidesAndForcesAutoErase)
{
    class SameDisc : public DrvLib::IDiscID {
    public:
        // Matches whatever it is compared with, so the project behaves as if its disc were always
        // the one in the drive.
        bool IsSameDisc(const IDiscID*) const override { return true; }
    };
    BareProject project(nullptr);
    Projects::ProjectOptions in;
    in.AutoErase = true;
    project.ApplyOptions(in);
    project.SetDiscID(std::make_unique<SameDisc>());
    Projects::ProjectOptions out;
    project.GetOptions(out);
    EXPECT_FALSE(out.AutoErase);
    // Applied again while the disc ID is set: the request for true is stored as false. That shows
    // only after the ID is dropped, because until then GetOptions leaves the option out.
    project.ApplyOptions(in);
    project.DropDiscID();
    project.GetOptions(out);
    // Without the second ApplyOptions this would still be the true stored at the start.
    EXPECT_EQ(out.AutoErase, false);
}
