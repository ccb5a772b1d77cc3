#pragma once

#include <cstdint>
#include <memory>

#include "engine/drive/jobs/IVerifier.h"
#include "engine/support/text/KString.h"

class CallBacks;

namespace FileSys {
class FSObject;
}

namespace Projects {

// Sector read modes of the disc comparison.
enum SectorReadMode : int {
    kVerifyUserData = 0,          // READ(10), 2048 bytes a sector
    kVerifyRawSectors = 1,        // READ CD, 2352 bytes
    kVerifyRawWithSubchannel = 2, // READ CD, 2352 bytes and 96 of raw P-W
};

// Names by which the data comparison finds a file on the disc.
enum VerifyNaming : int {
    kVerifyISONames = 1,
    kVerifyJolietNames = 2,
    kVerifyUDFNames = 4,
};

// Compares the written disc sector by sector with the source disc of a copy.
// useCapacity takes the sector count from READ CAPACITY even on rewritable
// media.
std::unique_ptr<IVerifier> CreateSectorVerifier(DrvLib::MMDevice* source, CallBacks* callbacks, int readMode,
                                                int sectorsPerRead, bool useCapacity);

// Compares every file of a project tree that has a source with its copy on
// the disc. Files stored compressed and/or encrypted (password set) are
// decoded before the comparison.
std::unique_ptr<IVerifier> CreateDataVerifier(FileSys::FSObject* root, int naming, CallBacks* callbacks,
                                              bool compressed, const KString& password);

} // namespace Projects
