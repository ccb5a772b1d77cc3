// A data session laid out by the ISO builder with the engine's own burn
// items, a software recorder to burn it on, and the outside programs that
// read the result back.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/drive/jobs/TaskList.h"
#include "engine/filesys/FSObject.h"
#include "engine/filesys/FileSysImage.h"
#include "engine/filesys/iso/ISOBuilder.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/items/BurnItems.h"
#include "engine/projects/IProject.h"
#include "engine/support/time/KClock.h"
#include "platform/emulated/DriveSetFile.h"
#include "platform/recorder/DiscStateFile.h"
#include "platform/recorder/SoftwareRecorder.h"
#include "tests/testkit/ExternalTool.h"
#include "tests/testkit/IsoImageKit.h"
#include "tests/testkit/ScriptedCommandChannel.h"
#include "tests/testkit/TempDir.h"

// A test that needs an outside program fails under CI without it and is
// skipped elsewhere.
#define REQUIRE_PROGRAM(check, name)                                                                                   \
    do {                                                                                                               \
        if (!(check)) {                                                                                                \
            if (std::getenv("CI"))                                                                                     \
                FAIL() << name << " is not installed";                                                                 \
            GTEST_SKIP() << name << " is not installed";                                                               \
        }                                                                                                              \
    } while (0)

// Every look at the time moves it on, so the drive waits of the write path
// (busy retries, closing, formatting) pass at once.
class HurryingClock : public IClock {
public:
    std::int64_t Now() override { return m_now.fetch_add(250); }
    std::int64_t PollInterval() override { return 1; }

private:
    std::atomic<std::int64_t> m_now{0};
};

inline bool HavePycdlib()
{
    return RunCommand("/usr/bin/python3 -c 'import pycdlib' 2>/dev/null").exitCode == 0;
}

// Sorted "kind size path" lines of the source folder.
inline std::string SourceListing(const std::filesystem::path& root)
{
    std::map<std::string, std::string> lines;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = "/" + std::filesystem::relative(e.path(), root).string();
        lines[path] = e.is_directory() ? "d 0" : "f " + std::to_string(e.file_size());
    }
    std::string out;
    for (const auto& [path, line] : lines)
        out += line + " " + path + "\n";
    return out;
}

inline std::string PycdlibListing(const std::string& image)
{
    const std::string script =
        "import sys, pycdlib\n"
        "iso = pycdlib.PyCdlib(); iso.open(sys.argv[1]); lines = []\n"
        "for root, dirs, files in iso.walk(rr_path='/'):\n"
        "    base = root.rstrip('/')\n"
        "    lines += ['d 0 %s/%s' % (base, d) for d in dirs]\n"
        "    lines += ['f %d %s/%s' % (iso.get_record(rr_path=base + '/' + f).get_data_length(), base, f)"
        " for f in files]\n"
        "print('\\n'.join(sorted(lines, key=lambda l: l.split(' ', 2)[2])))\n"
        "iso.close()\n";
    const CommandResult r = RunCommand("/usr/bin/python3 -c " + ShellQuote(script) + " " + ShellQuote(image) + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

// The tree of a host folder laid out as one ISO session from `start`: the
// file-system sectors in the map, then one file item per file in the
// builder's order, as a data project lays them out.
class BurnSession {
public:
    BurnSession(const std::string& folder, CallBacks* callbacks, std::uint32_t start = 0)
        : root(TreeFromHostFolder(folder))
    {
        FileSys::ISOLib::ISOBuildSettings settings;
        settings.volumeName = KString(u"Burn Test");
        settings.isoInfo.level = 2;
        settings.joliet = true;
        settings.rockRidge = true;
        builder = std::make_unique<FileSys::ISOLib::ISOBuilder>(*root, settings);
        image.Reset();
        image.SetHeadStart(start);
        const std::uint32_t pathTables = start + 16 + static_cast<std::uint32_t>(builder->GetVolumeDescriptorCount());
        builder->SetPathTableStart(pathTables);
        const std::uint32_t directories = pathTables + builder->GetPathTableSectors();
        builder->SetDirectoryStart(directories);
        std::uint32_t next = directories + builder->GetDirectorySectors();
        image.ExtendFileSysPart(next - start);
        image.AddItem(std::make_unique<Projects::FileSysItem>(image, 0));
        PlaceFiles(*root, next, callbacks);
        builder->SetVolumeSpace(next);
        builder->WriteTo(image);
        sectors = next - start;
    }

    std::uint64_t TotalBytes() const { return std::uint64_t(sectors) * 2048; }

    std::unique_ptr<FileSys::Directory> root;
    std::unique_ptr<FileSys::ISOLib::ISOBuilder> builder;
    FileSys::FileSysImage image;
    std::uint32_t sectors = 0;

private:
    void PlaceFiles(FileSys::Directory& directory, std::uint32_t& next, CallBacks* callbacks)
    {
        for (FileSys::FSObject* child : directory) {
            if (FileSys::File* file = child->AsFile()) {
                file->SetStartAddress(next);
                next += std::max<std::uint32_t>(1, static_cast<std::uint32_t>((file->GetSize() + 2047) / 2048));
                image.AddItem(Projects::CreateWholeFileItem(file, callbacks));
            }
        }
        for (FileSys::FSObject* child : directory)
            if (FileSys::Directory* sub = child->AsDirectory())
                PlaceFiles(*sub, next, callbacks);
    }
};

// A software recorder holding a blank disc of the kind, its disc kept in a
// backing file so its recorded structure can be read back.
class RecorderUnderTest {
public:
    RecorderUnderTest(const TempDir& dir, Platform::MediumKind kind, std::uint32_t capacity = 40000,
                      bool underrunProtection = true, std::shared_ptr<Platform::IRecorderClock> clock = nullptr)
    {
        Platform::RecorderConfig config;
        config.loadedMedium = kind;
        config.capacityBlocks = capacity;
        config.underrunProtection = underrunProtection;
        config.writableMedia.push_back(Platform::MediumKind::BdR);
        config.writableMedia.push_back(Platform::MediumKind::BdRe);
        config.backingFile = dir.File("disc.img");
        // A test clock stands for a drive with a speed limit, whose buffer
        // drains (or runs dry) as that clock says.
        config.paceWrites = clock != nullptr;
        config.clock = std::move(clock);
        std::string error;
        recorder = Platform::SoftwareRecorder::Create(config, error);
        EXPECT_TRUE(recorder) << error;
        if (recorder)
            device = std::make_unique<TargetPhysicalDevice>(
                *recorder, MakeDescriptor("E:", "KORVANE ", "SOFT RECORDER   ", "1.00"));
    }

    // The disc's recorded structure as the recorder keeps it.
    Platform::Disc State()
    {
        std::string error;
        EXPECT_TRUE(recorder->Flush(error)) << error;
        Platform::Disc disc;
        std::uint32_t stride = 0;
        bool missing = false;
        EXPECT_TRUE(Platform::DiscStateFile::Load(Platform::DiscStateFile::PathFor(recorder->Config().backingFile),
                                                  disc, stride, missing, error))
            << error;
        return disc;
    }

    bool Export(const std::string& path, Platform::ExportFormat format = Platform::ExportFormat::UserData)
    {
        Platform::ExportRequest request;
        request.path = path;
        request.format = format;
        std::string error;
        const bool ok = recorder->Export(request, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    std::shared_ptr<Platform::SoftwareRecorder> recorder;
    std::unique_ptr<TargetPhysicalDevice> device;
};

// A recorder clock that stands still: the drive's buffer never runs dry,
// however slowly a busy machine feeds it.
class StillRecorderClock : public Platform::IRecorderClock {
public:
    std::chrono::nanoseconds Now() const override { return std::chrono::nanoseconds(0); }
};

// The first software recorder a drive-set file declares, opened as a drive.
class RecorderFromSet {
public:
    explicit RecorderFromSet(const std::string& driveSetFile,
                             std::shared_ptr<Platform::IRecorderClock> clock = std::make_shared<StillRecorderClock>())
    {
        Platform::DriveSet set = Platform::ReadDriveSetFile(driveSetFile);
        EXPECT_TRUE(set.problems.empty()) << (set.problems.empty() ? "" : set.problems.front());
        if (set.drives.empty())
            return;
        set.drives.front().recorder.clock = std::move(clock);
        std::string error;
        recorder = Platform::SoftwareRecorder::Create(set.drives.front().recorder, error);
        EXPECT_TRUE(recorder) << error;
        if (recorder)
            device = std::make_unique<TargetPhysicalDevice>(
                *recorder, MakeDescriptor("E:", "KORVANE ", "SOFT RECORDER   ", "1.00"));
    }

    // The user data from LBA 0 to the end of the last session.
    bool Export(const std::string& path, Platform::ExportFormat format = Platform::ExportFormat::UserData)
    {
        Platform::ExportRequest request;
        request.path = path;
        request.format = format;
        std::string error;
        const bool ok = recorder->Export(request, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    std::shared_ptr<Platform::SoftwareRecorder> recorder;
    std::unique_ptr<TargetPhysicalDevice> device;
};

// Prepares the project and runs its write tasks on the device, as a job
// would; 0 or the first engine code.
// A closed disc as the recorder sees it: finalized, and complete in its
// disc information, so nothing can be appended.
inline void ExpectFinalized(RecorderUnderTest& drive)
{
    const Platform::Disc disc = drive.State();
    EXPECT_TRUE(disc.finalized);
    EXPECT_EQ(disc.DiscStatus(), 2) << "the disc information says the disc is not complete";
}

inline int BurnProject(Projects::IProject& project, DrvLib::MMDevice& device)
{
    if (const int prepared = project.Prepare(&device))
        return prepared;
    std::unique_ptr<TaskList> tasks;
    if (const int built = project.CreateBurnTasks(&device, tasks))
        return built;
    for (std::size_t i = 0; i < tasks->GetTaskCount(); ++i)
        if (const int result = tasks->GetTask(i)->Run(&device))
            return result;
    return 0;
}
