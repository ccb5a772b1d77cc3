// Picks the image device for the image path: the player for an existing
// image, else a recorder of the medium the image shall emulate; audio,
// Video CD and mixed-mode projects always get a CUE/BIN recorder.
#pragma once

#include <memory>

#include "engine/drive/disc/MediumType.h"
#include "engine/drive/image/ImageDeviceBase.h"

class ILogger;

namespace DrvLib {

// Project type codes the choice depends on; kNoProject when there is none.
constexpr int kNoProject = -1;
constexpr int kAudioProject = 0;
constexpr int kVCDProject = 3;
constexpr int kSVCDProject = 4;
constexpr int kMixedModeProject = 9;

// Null, with a log line, for a medium no recorder emulates. An existing
// image that cannot be read throws the player's KException.
std::unique_ptr<ImageDeviceBase> CreateImageDevice(const KString& path, bool freshImage, MediumType mediumType,
                                                   ILogger* log);
std::unique_ptr<ImageDeviceBase> CreateImageDeviceForProject(const KString& path, bool freshImage,
                                                             MediumType mediumType, ILogger* log, int projectType);

} // namespace DrvLib
