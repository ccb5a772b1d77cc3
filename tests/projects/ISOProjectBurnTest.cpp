// ISO projects of a host tree prepared and burned onto the image device and
// onto a DVD+R recorder declared by a drive-set file, then read back by
// programs nobody here wrote: one session, an appended second session that
// carries the first one's files, and the compressed and encrypted disc.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/image/ImageDeviceFactory.h"
#include "engine/filesys/read/DirectoryHandleTable.h"
#include "engine/projects/iso/ISOProject.h"
#include "engine/support/errors/EngineErrors.h"
#include "platform/emulated/DriveSetFile.h"
#include "tests/projects/BurnSessionKit.h"
#include "tests/testkit/FakeCallBacks.h"
#include "tests/testkit/RandomBytes.h"

namespace fs = std::filesystem;

namespace {

// path.c_str() is a narrow string on this platform, so the narrow KString constructor is the one
// used here. The boot image path in MakeProject goes in as UTF-16 instead.
KString HostPath(const fs::path& path)
{
    return KString(path.c_str());
}

// Prepares the project for the device and runs its task list there.
int Burn(Projects::ISOProject& project, DrvLib::MMDevice& device)
{
    // Prepare has to succeed before tasks are asked for; its error code goes straight back to the
    // test, so a failed assertion shows the engine's own code.
    int result = project.Prepare(&device);
    if (result != 0)
        return result;
    std::unique_ptr<TaskList> tasks;
    result = project.CreateBurnTasks(&device, tasks);
    // The result is part of the loop condition for two reasons: a failed CreateBurnTasks never
    // reaches the tasks pointer, which may still be null, and the first task that fails ends the
    // burn with its code.
    for (std::size_t i = 0; result == 0 && i < tasks->GetTaskCount(); ++i)
        result = tasks->GetTask(i)->Run(&device);
    return result;
}

// Error output is merged into the captured text, so the assertions that print the output also show
// why a tool failed. The command goes to a shell as it stands: callers quote each path themselves.
CommandResult Shell(const std::string& command)
{
    return RunCommand(command + " 2>&1");
}

// The folders, events and clock are members, so they exist before SetUp runs and outlive the
// projects and devices that the tests hold as locals. Projects keep a pointer to m_events.
class ISOProjectBurn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sizes are picked around the 2048-byte sector: nothing at all, a few bytes, 2049
        // bytes (one byte into a second sector) and a file of many sectors. The tree has seven
        // files, a count the encrypted-disc test relies on.
        WriteRandomFile(Source() / "readme.txt", 9, 1);
        WriteRandomFile(Source() / "empty.bin", 0, 2);
        WriteRandomFile(Source() / "odd.bin", 2049, 3);
        WriteRandomFile(Source() / "media" / "data.bin", 300000, 4);
        // Ten nested folders go deeper than the eight levels plain ISO 9660 allows, which is why
        // MakeProject sets allowManyDirectories.
        fs::path deep = Source();
        for (const char* level : {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l10"})
            deep /= level;
        WriteRandomFile(deep / "deep.txt", 77, 5);
        // The name has 80 + 21 = 101 characters, beyond the 64 that Joliet normally permits, so it
        // needs allowLongJolietNames.
        WriteRandomFile(Source() / (std::string(80, 'L') + " with a long name.txt"), 500, 6);
        WriteRandomFile(Source() / "Ünïcödé Ördner" / "Grüße – 日本語.txt", 1234, 7);
        // The boot image lies in a folder of its own, because inside the source tree it would be
        // recorded as an ordinary file too and change the expected listing. Its 2048 bytes are
        // four 512-byte boot sectors.
        WriteRandomFile(m_boot.Path() / "boot.img", 2048, 8);
    }

    fs::path Source() const { return m_source.Path(); }

    // The default data project with Rock Ridge, long Joliet names, level 3
    // and the boot image, holding the source tree.
    std::unique_ptr<Projects::ISOProject> MakeProject(const fs::path& folder, bool bootable = true)
    {
        auto project = std::make_unique<Projects::ISOProject>(&m_events);
        // Defaults go in first. The options applied afterwards carry just the fields that differ,
        // as a field left unset keeps the project's present value. EXPECT is used since the ASSERT
        // macros return nothing and cannot stand in a function with a result.
        EXPECT_EQ(project->SetDefaultOptions(), 0);
        Projects::ProjectOptions options;
        options.VolumeLabel = KString(u"KORVANE TEST");
        options.RockRidgeFileSystem = 1;
        options.EjectAfterBurn = 0;
        if (bootable) {
            options.Bootable = 1;
            const std::u16string image = fs::path(m_boot.Path() / "boot.img").u16string();
            options.BootImage = KString(image.c_str());
        }
        project->ApplyOptions(options);
        FileSys::ISOVolumeInfoChange change;
        // Level 3 lets one file be recorded in several extents, without which the file over 4 GiB
        // could not be described.
        change.level = 3;
        change.allowLongJolietNames = true;
        change.allowManyDirectories = true;
        project->SetISOInfoEx(change);
        EXPECT_EQ(project->AddDir(HostPath(folder), KString(), KString(), 0x7F, true, 0), 0);
        return project;
    }

    // The extracted image equals the source tree, by xorriso (Rock Ridge)
    // and 7z (Joliet), and pycdlib lists it.
    void ExpectImageHoldsSource(const std::string& image, const fs::path& expected, const std::string& load = "")
    {
        // The same output folder serves repeated calls, so it is removed first; files left from an
        // earlier extraction would show up as differences.
        const std::string out = m_work.File("xorriso-out");
        RemoveTree(out);
        // The load text is joined on directly behind the image name, so a caller has to begin it
        // with a space. Empty, it leaves xorriso to choose the session itself.
        const CommandResult x =
            Shell("xorriso -osirrox on -indev " + ShellQuote(image) + load + " -extract / " + ShellQuote(out));
        // ASSERT leaves this helper but not the test that called it, which carries on with its
        // next statement.
        ASSERT_EQ(x.exitCode, 0) << x.output;
        // A recursive diff ends with 0 only if both trees have the same names and contents, so a
        // file missing from the disc and a surplus one are both caught.
        const CommandResult d = Shell("diff -r " + ShellQuote(expected.string()) + " " + ShellQuote(out));
        EXPECT_EQ(d.exitCode, 0) << d.output;
        // The 7z and pycdlib checks below are not told where a session starts, so an image read
        // from a later session is compared through xorriso alone.
        if (!load.empty())
            return;
        const std::string sevenOut = m_work.File("7z-out");
        RemoveTree(sevenOut);
        const CommandResult z = Shell("7z x -y -o" + ShellQuote(sevenOut) + " " + ShellQuote(image));
        ASSERT_EQ(z.exitCode, 0) << z.output;
        // 7z shows the boot entry (its loaded 512-byte sectors) as a
        // folder of its own.
        const CommandResult d7 =
            Shell("diff -r -x '?BOOT?' " + ShellQuote(expected.string()) + " " + ShellQuote(sevenOut));
        EXPECT_EQ(d7.exitCode, 0) << d7.output;
        // Here the folder name is literal, while diff and the shell get '?BOOT?': in a pattern,
        // square brackets would mean one character out of a set. The wildcard part stays outside
        // ShellQuote so that the shell expands it, and 512 bytes are compared because 7z need not
        // show the whole image.
        if (fs::exists(sevenOut + "/[BOOT]")) {
            const CommandResult b = Shell("cmp -n 512 " + ShellQuote((m_boot.Path() / "boot.img").string()) + " " +
                                          ShellQuote(sevenOut) + "/?BOOT?/*");
            EXPECT_EQ(b.exitCode, 0) << b.output;
        }
        // pycdlib is an extra reader: where it is absent this comparison is left out and the test
        // still counts.
        if (HavePycdlib()) {
            EXPECT_EQ(PycdlibListing(image), SourceListing(expected));
        }
    }

    // A software DVD+R recorder as a drive-set file declares it.
    std::unique_ptr<RecorderFromSet> DeclaredDVDPlusR()
    {
        // The set file is written to the work folder and its path handed to the recorder. Tests
        // check the device member before use, as that is where a declaration that gives no drive
        // would show.
        const std::string set = m_work.Write("drives.txt", "[E:]\nproduct = DVD WRITER\nwrites = DVD+R\n"
                                                           "medium = DVD+R\nbacking = dvd.img\ncapacity = 400000\n");
        return std::make_unique<RecorderFromSet>(set);
    }

    TempDir m_source;
    TempDir m_boot;
    TempDir m_work;
    FakeCallBacks m_events;
    HurryingClock m_clock;
    // The scope refers to m_clock and so must be declared after it: members are destroyed in
    // reverse order, which ends the scope while the clock still exists.
    KClockScope m_clockScope{m_clock};
};

} // namespace

TEST_F(ISOProjectBurn, ImageDeviceGetsAReadableBootableDisc)
{
    REQUIRE_TOOLS("isoinfo", "xorriso", "7z");
    auto project = MakeProject(Source());
    const std::string image = m_work.File("disc.iso");
    {
        // The device lives in an inner block so that it is destroyed, and with it any open file,
        // before the size is taken and other programs read the image.
        auto device = DrvLib::CreateImageDevice(KString(image.c_str()), true, project->GetImageTargetKinds(), nullptr);
        ASSERT_TRUE(device);
        ASSERT_EQ(Burn(*project, *device), 0);
    }
    EXPECT_EQ(fs::file_size(image), project->GetImageSize());

    const CommandResult info = Shell("isoinfo -d -i " + ShellQuote(image));
    // The label was given with a space, which the character set of the primary volume descriptor
    // does not include, so it reads back with an underscore.
    EXPECT_NE(info.output.find("Volume id: KORVANE_TEST"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("El Torito"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Rock Ridge"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Joliet"), std::string::npos) << info.output;
    const CommandResult rr = Shell("isoinfo -l -R -i " + ShellQuote(image));
    EXPECT_NE(rr.output.find("Grüße – 日本語.txt"), std::string::npos) << rr.output;
    EXPECT_NE(rr.output.find(std::string(80, 'L') + " with a long name.txt"), std::string::npos);
    // isoinfo turns Joliet names into one 8-bit character set only.
    const CommandResult joliet = Shell("isoinfo -j iso8859-1 -l -J -i " + ShellQuote(image));
    // These are the ISO 8859-1 bytes of the folder name. The literal is cut after each escape
    // because a hex escape takes in every hex digit that follows: "\xEF" and "c" in one piece
    // would be a single, too large character. The file inside has Japanese letters, which this
    // character set lacks, so the folder is looked for instead.
    EXPECT_NE(joliet.output.find("\xDC"
                                 "n"
                                 "\xEF"
                                 "c"
                                 "\xF6"
                                 "d"
                                 "\xE9"
                                 " "
                                 "\xD6"
                                 "rdner"),
              std::string::npos)
        << joliet.output;
    EXPECT_NE(joliet.output.find("/l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/"), std::string::npos) << joliet.output;
    ExpectImageHoldsSource(image, Source());
}

TEST_F(ISOProjectBurn, SecondSessionOnADeclaredDVDPlusRCarriesTheFirst)
{
    REQUIRE_TOOLS("xorriso");
    auto drive = DeclaredDVDPlusR();
    ASSERT_TRUE(drive->device);
    auto first = MakeProject(Source(), false);
    // With Finalize at 0 the first burn leaves the disc open; otherwise nothing could be appended.
    // The same options go to the second project.
    Projects::ProjectOptions open;
    open.Finalize = 0;
    first->ApplyOptions(open);
    ASSERT_EQ(Burn(*first, *drive->device), 0);

    TempDir added;
    WriteRandomFile(added.Path() / "later.txt", 4000, 9);
    WriteRandomFile(added.Path() / "extra" / "more.bin", 70000, 10);
    FileSys::DirectoryHandleTable sessions;
    FileSys::TreeHandle handle = FileSys::kNoHandle;
    ASSERT_EQ(sessions.OpenSession(drive->device.get(), -1, FileSys::SessionFileSystemKind::Automatic, handle), 0);
    ASSERT_NE(handle, FileSys::kNoHandle);
    // This project is set up step by step because MakeProject adds its folder at once, and here
    // the first session has to be imported before new files are added.
    Projects::ISOProject second(&m_events);
    second.SetDefaultOptions();
    second.ApplyOptions(open);
    Projects::ProjectOptions rockRidge;
    rockRidge.RockRidgeFileSystem = 1;
    second.ApplyOptions(rockRidge);
    FileSys::ISOVolumeInfoChange change;
    change.level = 3;
    change.allowLongJolietNames = true;
    change.allowManyDirectories = true;
    second.SetISOInfoEx(change);
    ASSERT_EQ(second.ImportSession(*sessions.SessionRoot(handle)), 0);
    // The handle is closed before the burn, so from here on the project has to manage with what
    // ImportSession took over.
    sessions.CloseSession(handle);
    ASSERT_EQ(second.AddDir(HostPath(added.Path()), KString(), KString(), 0x7F, true, 0), 0);
    ASSERT_EQ(Burn(second, *drive->device), 0);
    // The start address is read after the burn. A value above 0 shows that the session was placed
    // behind the first, and xorriso needs it to find the newer descriptors.
    const std::uint32_t secondStart = second.GetImage().GetFirstLBA();
    ASSERT_GT(secondStart, 0u);

    const std::string image = m_work.File("two-sessions.iso");
    ASSERT_TRUE(drive->Export(image));
    // Both sessions' files, read from the newest session's descriptors.
    const std::string load = " -load sbsector " + std::to_string(secondStart);
    const CommandResult list = Shell("xorriso -indev " + ShellQuote(image) + load + " -find / -type f");
    EXPECT_NE(list.output.find("/l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/deep.txt"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("/extra/more.bin"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("/media/data.bin"), std::string::npos) << list.output;
    fs::path both = m_work.Path() / "both";
    // The expected tree is the source with the added folder laid over it. No file name occurs in
    // both, so the result is a plain union.
    fs::copy(Source(), both, fs::copy_options::recursive);
    fs::copy(added.Path(), both, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ExpectImageHoldsSource(image, both, load);
}

TEST_F(ISOProjectBurn, CompressedEncryptedDiscDecodesToTheSource)
{
    REQUIRE_TOOLS("xorriso");
    // The decoder script runs under /usr/bin/python3, so the module is looked for with that same
    // interpreter.
    REQUIRE_PROGRAM(RunCommand("/usr/bin/python3 -c 'import Cryptodome' 2>/dev/null").exitCode == 0,
                    "python3-pycryptodome");
    auto drive = DeclaredDVDPlusR();
    ASSERT_TRUE(drive->device);
    auto project = MakeProject(Source(), false);
    Projects::CompressEncryptInfo stored;
    stored.Compression = true;
    stored.CompressionLevel = 6;
    stored.Encryption = true;
    stored.Password = KString("pässword");
    ASSERT_EQ(project->SetCompressEncrypt(stored), 0);
    ASSERT_EQ(Burn(*project, *drive->device), 0);
    // The file system does not begin at LBA 0 on such a disc. The signature checked below stands
    // there, and xorriso must be told where the volume starts.
    const std::uint32_t directoryStart = project->GetImage().GetFirstLBA();
    ASSERT_GT(directoryStart, 0u);
    // The burn's own verifier reads the stored bytes and decodes them.
    EXPECT_TRUE(project->CreateVerifier()->Verify(drive->device.get()));
    // Each Verify call adds one entry to verifyDone, the number of errors it found, so one entry
    // of 0 means one complete run without a mismatch.
    ASSERT_EQ(m_events.verifyDone.size(), 1u);
    EXPECT_EQ(m_events.verifyDone.back(), 0);
    EXPECT_TRUE(m_events.verifyErrors.empty());

    const std::string image = m_work.File("stored.iso");
    ASSERT_TRUE(drive->Export(image));
    std::ifstream disc(image, std::ios::binary);
    // The buffer starts as zeros, so a read that comes up short fails the comparison instead of
    // testing stray bytes.
    char signature[8] = {};
    disc.read(signature, 8);
    EXPECT_EQ(std::string(signature, 8), std::string("ORBISK"
                                                     "e"
                                                     "c",
                                                     8));

    const std::string out = m_work.File("stored-out");
    const CommandResult x = Shell("xorriso -osirrox on -indev " + ShellQuote(image) + " -load sbsector " +
                                  std::to_string(directoryStart) + " -extract / " + ShellQuote(out));
    ASSERT_EQ(x.exitCode, 0) << x.output;
    const std::string decoder = std::string(KORVANE_SOURCE_DIR) + "/tests/projects/decode_stored_file.py";
    int files = 0;
    // The loop walks the source and not the extracted tree, so a file missing from the disc makes
    // the decoder fail rather than going unnoticed.
    for (const auto& entry : fs::recursive_directory_iterator(Source())) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), Source());
        const fs::path decoded = m_work.Path() / "decoded.bin";
        const CommandResult r =
            Shell("/usr/bin/python3 " + ShellQuote(decoder) + " " + ShellQuote((fs::path(out) / relative).string()) +
                  " " + ShellQuote(decoded.string()) + " ce " + ShellQuote("pässword"));
        // decoded.bin is used again for each file. Stopping at a decoder failure keeps the
        // comparison from running on what the previous file left there.
        ASSERT_EQ(r.exitCode, 0) << relative << ": " << r.output;
        const CommandResult same =
            Shell("cmp " + ShellQuote(entry.path().string()) + " " + ShellQuote(decoded.string()));
        EXPECT_EQ(same.exitCode, 0) << relative << ": " << same.output;
        ++files;
    }
    // The count matches the files SetUp writes and proves that the loop did compare something. A
    // file added to SetUp has to be counted here.
    EXPECT_EQ(files, 7);
}

// A file over 4 GiB, made sparse: only the file-system sectors of its
// layout are written (the data would be gigabytes of zeros), which is all
// the readers need to list it.
TEST_F(ISOProjectBurn, FileOverFourGigabytesIsRecordedWhole)
{
    REQUIRE_TOOLS("xorriso");
    TempDir big;
    const std::string path = (big.Path() / "huge.bin").string();
    std::ofstream(path, std::ios::binary).close();
    // The size is 5368713217 bytes, more than the 32-bit length of one extent can hold. The LL
    // suffix keeps the product from overflowing int, and the odd 4097 bytes end in a partly filled
    // sector.
    const off_t size = 5LL * 1024 * 1024 * 1024 + 4097;
    ASSERT_EQ(truncate(path.c_str(), size), 0);
    WriteRandomFile(big.Path() / "after.txt", 10, 11);
    auto project = MakeProject(big.Path(), false);
    auto device = DrvLib::CreateImageDevice(KString(m_work.File("big.iso").c_str()), true,
                                            DrvLib::MediumType::DVDPlusRW, nullptr);
    ASSERT_TRUE(device);
    ASSERT_EQ(project->Prepare(device.get()), 0);
    const std::string image = m_work.File("layout.iso");
    {
        // The stream is closed at the end of this block, so its buffered sectors are in the file
        // before truncate sets the final length.
        const FileSys::FileSysImage& map = project->GetImage();
        std::ofstream out(image, std::ios::binary);
        for (std::uint32_t lba = map.GetFirstLBA(); lba < map.GetFirstLBA() + map.HeadSectors(); ++lba) {
            // Read gives null for a sector without contents. Zeros are written in its place, since
            // skipping it would move each later sector away from its address.
            const std::uint8_t* sector = map.Read(lba);
            const std::string blank(2048, '\0');
            out.write(sector ? reinterpret_cast<const char*>(sector) : blank.data(), 2048);
        }
    }
    // Stretching the file to the full session length puts the data extents inside the image
    // without writing their gigabytes.
    ASSERT_EQ(truncate(image.c_str(), off_t(project->GetSessionSectors()) * 2048), 0);
    const CommandResult list = Shell("xorriso -indev " + ShellQuote(image) + " -find / -type f -exec lsdl");
    // The full decimal size has to appear. A length cut to 32 bits would read 1073745921 instead
    // of 5368713217.
    EXPECT_NE(list.output.find(std::to_string(size)), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("after.txt"), std::string::npos) << list.output;
    const FileSys::File* huge = project->GetRoot()->GetFile(u"huge.bin");
    const FileSys::File* after = project->GetRoot()->GetFile(u"after.txt");
    ASSERT_TRUE(huge && after);
    EXPECT_EQ(after->GetStartAddress() + 1, huge->GetStartAddress());
    // The 10-byte file takes the one sector before huge.bin, which comes last. Rounded up,
    // huge.bin fills 2621440 + 3 = 2621443 sectors, and the session must end exactly there.
    EXPECT_EQ(project->GetSessionSectors(), huge->GetStartAddress() + (size + 2047) / 2048);
}

TEST_F(ISOProjectBurn, DiscAtOnceOnACDR)
{
    REQUIRE_TOOLS("xorriso", "7z");
    RecorderUnderTest drive(m_work, Platform::MediumKind::CdR);
    ASSERT_TRUE(drive.device);
    auto project = MakeProject(Source());
    // WriteMethod 1 is disc at once. The other fields stay unset, so the label, Rock Ridge and
    // boot options from MakeProject remain.
    Projects::ProjectOptions dao;
    dao.WriteMethod = 1;
    project->ApplyOptions(dao);
    ASSERT_EQ(Burn(*project, *drive.device), 0);
    const std::string image = m_work.File("dao.iso");
    ASSERT_TRUE(drive.Export(image));
    ExpectImageHoldsSource(image, Source());
}

// The burn's verifier reads every file back from the disc by its Joliet
// name: a clean burn has no errors, a source changed afterwards is counted.
TEST_F(ISOProjectBurn, VerifierComparesTheBurnedFilesWithTheirSources)
{
    auto drive = DeclaredDVDPlusR();
    ASSERT_TRUE(drive->device);
    auto project = MakeProject(Source(), false);
    ASSERT_EQ(Burn(*project, *drive->device), 0);

    auto verifier = project->CreateVerifier();
    ASSERT_TRUE(verifier);
    EXPECT_TRUE(verifier->Verify(drive->device.get()));
    ASSERT_EQ(m_events.verifyDone.size(), 1u);
    EXPECT_EQ(m_events.verifyDone.back(), 0);
    // Without this check a verifier that compared no files at all would also report zero errors.
    EXPECT_FALSE(m_events.verifyFiles.empty());

    // The new contents have the same nine bytes of length but another seed, so a comparison of
    // sizes would not notice; the bytes themselves have to be read.
    WriteRandomFile(Source() / "readme.txt", 9, 77);
    auto again = project->CreateVerifier();
    again->Verify(drive->device.get());
    ASSERT_EQ(m_events.verifyDone.size(), 2u);
    EXPECT_GT(m_events.verifyDone.back(), 0);
}
