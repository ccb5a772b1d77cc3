/*
 * Chooses a concrete image device and hands it to the caller as the owner. The project type is
 * looked at first: audio, Video CD, Super Video CD and mixed-mode projects get their own recorder
 * at once. For the rest, what already lies at the path decides before the medium type does, and a
 * medium that matches no branch ends in a log line and null.
 */
#include "engine/drive/image/ImageDeviceFactory.h"

#include <sys/stat.h>

#include "engine/drive/image/BDRImageDevice.h"
#include "engine/drive/image/CueBinImageDevice.h"
#include "engine/drive/image/ImageFormats.h"
#include "engine/drive/image/ImageRecorders.h"
#include "engine/drive/image/VDImageDevice.h"
#include "engine/support/logging/ILogger.h"
#include "engine/support/files/KStat.h"

namespace DrvLib {

std::unique_ptr<ImageDeviceBase> CreateImageDevice(const KString& path, bool freshImage, MediumType mediumType,
                                                   ILogger* log)
{
    struct stat status;
    // This test comes before the medium tests, so mediumType has no effect once something exists
    // at the path or a CUE sheet stands in for a missing BIN.
    if (KStat(path, &status) == 0 || IsCueSheetImage(path))
        return std::make_unique<VDImageDevice>(path, freshImage);
    if (mediumType.IsCD())
        return std::make_unique<CDImageDevice>(path, freshImage);
    if (mediumType.IsDVD())
        return std::make_unique<DVDImageDevice>(path, freshImage);
    if (mediumType.IsBD()) {
        // BD-RE needs its own test ahead of the general case, since IsBD covers it too.
        if (mediumType == MediumType::BDRE)
            return std::make_unique<BDREImageDevice>(path, freshImage);
        return std::make_unique<BDRImageDevice>(path);
    }
    if (log) {
        // GetName is called only for values below kCount; for others the message has an empty
        // name.
        const KString name = mediumType.value < MediumType::kCount ? mediumType.GetName() : KString();
        log->LogLine(KString("Could not create image device for ") + name + u" disc type.");
    }
    return nullptr;
}

std::unique_ptr<ImageDeviceBase> CreateImageDeviceForProject(const KString& path, bool freshImage,
                                                             MediumType mediumType, ILogger* log, int projectType)
{
    switch (projectType) {
    case kAudioProject: return std::make_unique<CDAudioImageDevice>(path, freshImage);
    case kVCDProject:
    case kSVCDProject: return std::make_unique<CDVCDImageDevice>(path, freshImage);
    case kMixedModeProject: return std::make_unique<CDMixedModeImageDevice>(path, freshImage);
    default: return CreateImageDevice(path, freshImage, mediumType, log);
    }
}

} // namespace DrvLib
