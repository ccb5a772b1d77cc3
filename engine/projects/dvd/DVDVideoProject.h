// A video DVD from ready-made DVD-Video files: an ISO 9660 + UDF 1.02
// bridge session whose VIDEO_TS files lie in the order and with the gaps
// that players expect.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/projects/ISupportDVDVideoOptions.h"
#include "engine/projects/udf/UDFProject.h"

namespace Projects {

// VIDEO_TS.IFO/VOB/BUP or VTS_nn_n followed by .VOB, .BUP or .IFO, in any
// case; what follows the extension is not looked at.
bool IsDVDVideoFileName(const KString& name);
// True when the host folder holds files only, at least one, and every
// name is a DVD-Video name.
bool IsValidVideoTsFolder(const KString& folder);

class DVDVideoProject : public ISOUDFProject, public ISupportDVDVideoOptions {
public:
    explicit DVDVideoProject(CallBacks* callbacks);
    ~DVDVideoProject() override;

    int Clear() override;
    int SetDefaultOptions() override;
    int GetProjectType() override { return kProjectDVDVideo; }
    int OnCreateDir(FileSys::Directory* parent, const KString& name) override;
    int OnRemoveDir(FileSys::Directory* parent, FileSys::Directory::iterator child) override;
    int OnAddFile(FileSys::Directory* destination, const KString& sourcePath, const KString& name,
                  int savePathMode) override;
    int Prepare(DrvLib::MMDevice* device) override;
    void CollectFiles(FileList& files, FileSys::Directory& directory) override;
    int MoveObject(FileSys::Directory* oldParent, FileSys::Directory::iterator child, FileSys::Directory* newParent,
                   const KString& newName) override;
    std::unique_ptr<FileSys::UDFLib::UDFBuilder> NewUDFBuilder(DrvLib::MediumType medium,
                                                               std::uint32_t reservedSectors) override;

    // A video DVD does not boot.
    int SetBootInfoEx(const BootInfo& info) override;

    int SetDVDVideoOptions(const DVDVideoOptions& options) override;
    int GetDVDVideoOptions(DVDVideoOptions& options) override;

protected:
    std::unique_ptr<FileSys::ISOLib::ISOBuilder> NewISOBuilder() override;

private:
    FileSys::Directory* FindRootFolder(const char16_t* name) const;
    bool IsSpecialFolder(const FileSys::Directory* directory) const;
    void CreateFolders();
    void UpperCaseVideoTsNames();
    // A VIDEO_TS without VIDEO_TS.IFO, or a title set without its IFO,
    // makes a disc no player can play: refused with the reason.
    int CheckPlayable();
    // The VIDEO_TS files in player order with their padding files.
    void CollectVideoTs(FileList& files);
    void AddPadding(FileList& files, std::uint64_t sectorsBefore);
    void AddZeroSectors(FileList& files, std::uint64_t sectors);
    FileSys::File* FindVideoTsFile(const KString& name) const;
    // Lays the VIDEO_TS files out where VIDEO_TS.IFO and the title sets'
    // IFO files say, zeros between them; false (nothing added) when they
    // say nothing usable.
    bool CollectAtIfoSectors(FileList& files);

    bool m_padding = false;
    bool m_forceUpperCase = true;
    // Files of zero bytes that fill the gap before a BUP file; they belong
    // to the last layout.
    std::vector<std::unique_ptr<FileSys::File>> m_paddingFiles;
};

} // namespace Projects
