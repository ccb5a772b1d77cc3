#pragma once

#include "engine/support/text/KString.h"

namespace FileSys {
class Directory;
}

namespace Projects {

// The folders and standard files of a Video CD ("EXT", "MPEGAV", "VCD",
// "CDI", "SEGMENT"; INFO, ENTRIES, LOT, PSD) or a Super Video CD ("EXT",
// "MPEG2", "SVCD", "SEGMENT"; also TRACKS.SVD and SEARCH.DAT) below the
// root, each made only when absent. The standard files have no source and
// placeholder sizes: the builder fills them. 0, or 4 when a folder the
// builder needs is not there afterwards.
int CreateVCDDiscStructure(FileSys::Directory& root, bool isVCD);

// "DAT" on a Video CD, "MPG" on a Super Video CD.
KString VCDSequenceExtension(bool isVCD);
// The name of sequence track n (1-based), "AVSEQ01.DAT", and of segment
// item n, "ITEM0001.DAT".
KString VCDSequenceName(int number, bool isVCD);
KString VCDSegmentName(int number, bool isVCD);

} // namespace Projects
