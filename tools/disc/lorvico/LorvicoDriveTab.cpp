/*
 * Turns one drive description into display text by way of a table. The identity and feature rows
 * are written out one by one, while the read and write columns come from looping over kMediaRows
 * and asking the drive for each capability named there. Rows and summary lines are produced
 * together, so the tab and the copied text show the same values. A new medium kind needs an entry
 * in the table, whose size is part of its type, and no change to the loop.
 */
#include "tools/disc/lorvico/LorvicoDriveTab.h"

#include <optional>

#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

namespace {

// In a separating row the read capability is mere filler: the loop tests the caption first and
// moves on without asking the drive about it.
struct MediumKind {
    const char* caption; // null: a separating row
    TDeviceCapability read;
    std::optional<TDeviceCapability> write; // none: pressed media
};

// The seventeen medium kinds in the order the tab shows them.
constexpr std::array<MediumKind, 20> kMediaRows{{
    {"CD-R", dcReadCDR, dcWriteCDR},
    {"CD-RW", dcReadCDRW, dcWriteCDRW},
    {nullptr, dcReadCDR, std::nullopt},
    {"DVD-R", dcReadDVDR, dcWriteDVDR},
    {"DVD-RW", dcReadDVDRW, dcWriteDVDRW},
    {"DVD+R", dcReadDVDRPlus, dcWriteDVDRPlus},
    {"DVD+RW", dcReadDVDRWPlus, dcWriteDVDRWPlus},
    {"DVD-R DL", dcReadDVDDL, dcWriteDVDDL},
    {"DVD-RW DL", dcReadDVDMRDL, dcWriteDVDMRDL},
    {"DVD+R DL", dcReadDVDRDLPlus, dcWriteDVDRDLPlus},
    {"DVD+RW DL", dcReadDVDRWDLPlus, dcWriteDVDRWDLPlus},
    {nullptr, dcReadCDR, std::nullopt},
    {"BD-R", dcReadBlurayR, dcWriteBlurayR},
    {"BD-RE", dcReadBlurayRE, dcWriteBlurayRE},
    {"BD-R XL", dcReadBlurayRXL, dcWriteBlurayRXL},
    {"BD-RE XL", dcReadBlurayREXL, dcWriteBlurayREXL},
    {nullptr, dcReadCDR, std::nullopt},
    {"DVD-RAM", dcReadDVDRAM, dcWriteDVDRAM},
    {"DVD-ROM", dcReadDVD, std::nullopt},
    {"BD-ROM", dcReadBlurayROM, std::nullopt},
}};

} // namespace

DriveTab BuildDriveTab(const TDeviceInfo& drive, const FormServices& services)
{
    DriveTab tab;
    // Puts the same caption and value into the tab and the summary, so each row added through it
    // shows up in both.
    auto row = [&](const char* section, const char* key, const char* text, const std::string& value) {
        const std::string caption = services.Translate(section, key, text);
        tab.rows.emplace_back(caption, value);
        tab.summary.push_back(caption + ": " + value);
    };
    // An empty row parts the groups in the tab; the summary gets no line for it, nor for the
    // separating rows of the media table.
    auto blank = [&] { tab.rows.emplace_back(); };
    const std::string supported = services.Translate("v6.0", "Supported", "Supported");
    const std::string notSupported = services.Translate("v6.0", "Not supported", "Not supported");
    row("v3.1.2", "Vendor", "Vendor", Utf16ToUtf8(drive.VendorID));
    row("v3.1.2", "Product", "Product", Utf16ToUtf8(drive.ProductID));
    row("v3.1.2", "Firmware", "Firmware version", Utf16ToUtf8(drive.Revision));
    row("v3.1.2", "Serial", "Serial number", Utf16ToUtf8(drive.SerialNumber));
    row("v3.1.2", "Connection", "Connection type", Utf16ToUtf8(drive.ConnectionInterface));
    row("v3.1.2", "Interface", "Interface", Utf16ToUtf8(drive.PhysicalInterface));
    row("v3.1.2", "Buffer", "Buffer size",
        std::to_string(drive.BufferSize) + " " + services.Translate("Strings2", "KB", "KB"));
    blank();
    row("v3.1.2", "Region", "Region code", std::to_string(drive.RegionCode));
    row("v3.1.2", "Changes", "Region code changes left", std::to_string(drive.RegionCodeChangesLeft));
    blank();
    row("v6.0", "Testwrite", "Test write", drive.Has(dcWriteTest) ? supported : notSupported);
    row("v6.0", "BufferProtection", "Buffer protection", drive.Has(dcUnderrunProtection) ? supported : notSupported);

    const std::string read = services.Translate("v3.1.2", "Read", "Read");
    const std::string write = services.Translate("v3.1.2", "Write", "Write");
    for (const MediumKind& kind : kMediaRows) {
        if (!kind.caption) {
            // The empty MediaRow keeps its place in the list, so the window can show the rows in
            // order without knowing the groups.
            tab.media.emplace_back();
            continue;
        }
        // write is tested before it is dereferenced, because pressed media have none and would
        // otherwise be undefined behaviour. A drive that reads BD-ROM thus gives the summary line
        // "BD-ROM: Read | -".
        MediaRow media{kind.caption, drive.Has(kind.read) ? read : "-",
                       kind.write && drive.Has(*kind.write) ? write : "-"};
        tab.summary.push_back(media.caption + ": " + media.read + " | " + media.write);
        tab.media.push_back(std::move(media));
    }
    return tab;
}

} // namespace Quorvex
