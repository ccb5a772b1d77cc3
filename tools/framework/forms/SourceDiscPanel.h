// The panel that describes the disc a copy or image tool reads: medium,
// status, data size and volume label, as the disc-reading form left them.
#pragma once

#include <string>

#include "tools/framework/forms/NamedTexts.h"

namespace Quorvex {

class TMainFormContract;
class TQuorvexSDK;

struct SourceDiscPanel {
    std::string medium, status, size, label;
};

// The panel's labels.
inline constexpr NamedText kSourceDiscTexts[] = {
    {"lbl_MediaType", {"v3.0", "DiscType", "Disc type", ":"}},
    {"lbl_DiscStatus", {"v3.0", "DiscStatus", "Disc status", ":"}},
    {"lbl_DiscContent", {"v11.1", "TotalSize", "Data size:"}},
    {"lbl_DiscLabel", {"Captions2", "DiscName", "Disc name", ":"}},
};

// "#,0 MB" or "#,0 KB" of a recorded size: KB only strictly between 1 KiB
// and 1 MiB.
std::string DataSizeText(double bytes, const std::string& mb, const std::string& kb);

// The data size text of the disc the form read last, from its sessions.
std::string RecordedSizeText(TMainFormContract& form);

// The volume label of the disc in a drive (list index) from its last
// session's UDF or ISO volume; empty when it has none.
std::string ReadVolumeLabel(TQuorvexSDK& sdk, int driveIndex);

// The panel of the selected drive's disc after it was read: "No disc" as
// the medium when there is none, "Empty disc" as the status of a blank one;
// what such a disc leaves unfilled reads as unfilled.
SourceDiscPanel DescribeSourceDisc(TMainFormContract& form, const std::string& unfilled);

} // namespace Quorvex
