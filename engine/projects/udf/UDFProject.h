// The UDF data project (UDF only) and the bridge project (ISO 9660 and UDF
// side by side in one session over the same file data).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/filesys/iso/ISOBuilder.h"
#include "engine/filesys/udf/UDFBuilder.h"
#include "engine/projects/iso/DataProject.h"
#include "engine/projects/verify/Verifiers.h"
#include "engine/projects/ISupportUDFOptions.h"
#include "engine/projects/iso/SupportISOInfo.h"

namespace Projects {

// The stored options with the fields the change sets taken from it.
UDFSettings OverlayUDFOptions(const UDFSettings& stored, const UDFSettingsChange& change);

class UDFProject : public DataProject, public ISupportUDFOptions {
public:
    explicit UDFProject(CallBacks* callbacks);

    int Clear() override;
    int SetDefaultOptions() override;
    int GetProjectType() override { return kProjectUDF; }
    std::uint32_t GetSupportedOptions() override { return SupportedOptionsOf(GetProjectType()); }
    bool IsMediumSupported(DrvLib::MediumType medium) override;
    std::uint64_t GetImageSize() override;
    int Prepare(DrvLib::MMDevice* device) override;
    int ImportSession(const FileSys::Directory& sessionRoot) override;

    int CreateTAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters) override;
    int CreateDAOTasks(DrvLib::MMDevice* device, TaskList& taskList, const BurnParameters& parameters) override;
    std::unique_ptr<IVerifier> CreateVerifier() override;
    // The file-system code the verifier looks files up by.
    virtual int VerifierFileSystem() { return kVerifyUDFNames; }

    int SetUDFOptions(const UDFSettingsChange& change) override;
    int GetUDFOptions(UDFSettings& options) override;

    virtual std::unique_ptr<FileSys::UDFLib::UDFBuilder> NewUDFBuilder(DrvLib::MediumType medium,
                                                                       std::uint32_t reservedSectors);

protected:
    // Lays the session out from the start address; `bridge` adds the ISO
    // 9660 file system in front of the UDF one. 0 or an engine code.
    int LayOut(DrvLib::MMDevice& device, bool bridge);
    // The tree the layout runs over: the project's own unless a project
    // lays out a reordered copy.
    virtual FileSys::Directory& LayoutRoot() { return *GetRoot(); }
    virtual std::unique_ptr<FileSys::ISOLib::ISOBuilder> NewISOBuilder() { return nullptr; }
    // What the data projects give the UDF builder.
    FileSys::UDFLib::UDFBuildParams UDFParams(std::uint32_t reservedSectors) const;
    // Where the last layout started (the disc's next writable address).
    std::uint32_t SessionStart() const { return GetImage().GetFirstLBA(); }
    bool DefaultsApplied() const { return m_defaultsApplied; }
    const UDFSettings& StoredUDFOptions() const { return m_udfOptions; }
    void StoreUDFOptions(const UDFSettings& options) { m_udfOptions = options; }

private:
    // Lays the session out once, padded at the end as the recorder will
    // pad it; returns its sector count.
    std::uint32_t LayOutPass(DrvLib::MediumType medium, std::int32_t start, bool bridge, bool discAtOnce);

    bool m_defaultsApplied = false;
    std::uint32_t m_imageSectors = 0;
    UDFSettings m_udfOptions;
    std::int16_t m_importedKind = -1;
};

class ISOUDFProject : public UDFProject, public SupportISOInfoExImpl, public SupportBootInfoExImpl {
public:
    explicit ISOUDFProject(CallBacks* callbacks);

    int GetProjectType() override { return kProjectISOUDF; }
    int SetDefaultOptions() override;
    int Prepare(DrvLib::MMDevice* device) override;

    // The file-system code the verifier looks files up by: 4 UDF, 2
    // Joliet, 1 ISO 9660.
    int VerifierFileSystem() override;

protected:
    // A whole file only: a byte range meets the layout's own limit.
    std::optional<int> ISOLevelOfAddedFile(bool range) const override
    {
        return range ? std::nullopt : std::optional<int>(m_isoInfo.level);
    }
    std::unique_ptr<FileSys::ISOLib::ISOBuilder> NewISOBuilder() override;
    // What the bridge projects give the ISO 9660 builder.
    FileSys::ISOLib::ISOBuildSettings ISOSettings() const;
};

} // namespace Projects
