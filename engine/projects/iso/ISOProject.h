#pragma once

#include <cstdint>
#include <memory>

#include "engine/projects/options/CompressEncryptInfo.h"
#include "engine/projects/iso/DataProject.h"
#include "engine/projects/iso/SupportISOInfo.h"

namespace FileSys::ISOLib {
struct ISOBuildSettings;
}

namespace Projects {

// A file tree burned as one data session with ISO 9660, optional Joliet
// names, Rock Ridge entries and an El Torito boot entry. It alone can store
// the file data compressed and/or encrypted: the disc then starts with the
// signature sector, and with compression the directory goes into a second
// session written once the sizes the files took are known.
class ISOProject : public DataProject,
                   public SupportISOInfoExImpl,
                   public SupportBootInfoExImpl,
                   public ISupportCompressEncrypt {
public:
    explicit ISOProject(CallBacks* callbacks);
    ~ISOProject() override;

    // 1 when the defaults were applied before.
    int SetDefaultOptions() override;
    int GetProjectType() override { return kProjectISO; }
    std::uint32_t GetSupportedOptions() override { return SupportedOptionsOf(kProjectISO); }
    bool IsMediumSupported(DrvLib::MediumType medium) override;
    std::uint64_t GetImageSize() override;
    int Prepare(DrvLib::MMDevice* device) override;
    std::uint8_t GetImageTargetKinds() override;

    int CreateTAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters) override;
    int CreateDAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters) override;
    std::unique_ptr<IVerifier> CreateVerifier() override;
    std::unique_ptr<IBurnItem> CreateFileItem(FileSys::File* file) override;

    int SetCompressEncrypt(const CompressEncryptInfo& info) override;
    int GetCompressEncrypt(CompressEncryptInfo& info) override;

    // Lays the directory session of a compressed disc out at start from the
    // sizes the data session recorded.
    void PrepareSecondSession(std::uint32_t start);

    bool IsCompressed() const { return m_compress; }
    bool IsEncrypted() const { return m_encrypt; }
    std::uint32_t GetSessionSectors() const { return m_sessionSectors; }
    const FileSys::FileSysImage& GetDataImage() const { return m_dataImage; }

protected:
    void OnISOInfoChanging() override { SetPrepared(false); }
    std::optional<int> ISOLevelOfAddedFile(bool) const override { return m_isoInfo.level; }

private:
    FileSys::ISOLib::ISOBuildSettings BuildSettings();
    // Lays the ISO structures out from start into the image; with files,
    // their addresses and the item list too. The structure sectors.
    std::uint32_t BuildISO(FileSys::FileSysImage& image, std::uint32_t start, bool placeFiles);
    int PrepareCompressed(DrvLib::MMDevice& device, std::uint32_t start);
    int CreateCompressedTAOTasks(DrvLib::MMDevice& device, TaskList& taskList, const BurnParameters& parameters);

    bool m_defaultsApplied = false;
    std::uint32_t m_sessionSectors = 0;
    bool m_compress = false;
    std::int32_t m_compressionLevel = 5;
    bool m_encrypt = false;
    KString m_password;
    FileSys::FileSysImage m_dataImage;
};

} // namespace Projects
