/*
 * Builds the four texts that describe a source disc from what the engine holds after the last
 * read. DescribeSourceDisc fills medium, status, size and label in that order and returns early
 * for a missing or blank disc, so the remaining fields keep the caller's placeholder. The medium
 * information it relies on is not refreshed here, so the disc must have been read first.
 * RecordedSizeText and ReadVolumeLabel query the engine per session.
 */
#include "tools/framework/forms/SourceDiscPanel.h"

#include <cmath>

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"
#include "tools/framework/forms/MainFormContract.h"
#include "tools/framework/forms/RunTexts.h"

namespace Quorvex {

namespace {

constexpr double kMB = 1048576.0;

} // namespace

std::string DataSizeText(double bytes, const std::string& mb, const std::string& kb)
{
    // 512000 bytes give "500" with the KB text and 3145728 give "3" with the MB text; 1024 or
    // less, zero included, takes the MB branch and shows 0.
    if (bytes <= 1024 || bytes >= kMB)
        return GroupedText(std::floor(bytes / kMB)) + " " + mb;
    return GroupedText(std::floor(bytes / 1024)) + " " + kb;
}

std::string ReadVolumeLabel(TQuorvexSDK& sdk, int driveIndex)
{
    const int lastSession = sdk.MediumInformation().LastSession;
    std::string label;
    try {
        // The list index counts from 0 and the engine's devices from 1, so index 0 selects device
        // 1.
        sdk.SetReadDevice(driveIndex + 1);
        sdk.SetDiskSession(lastSession > 0 ? lastSession : 1);
        if (sdk.LastError() == 0) {
            // UDF is asked first, so a disc that carries both file systems shows its UDF label.
            if (sdk.GetUDFVolumeInformation())
                label = Utf16ToUtf8(sdk.UDFVolumeInformation().VolumeLabel);
            else if (sdk.GetISOVolumeInformation())
                label = Utf16ToUtf8(sdk.ISOVolumeInformation().VolumeLabel);
        }
        sdk.SetDiskSession(-1);
    } catch (const EQuorvexSDK&) {
        // No engine: no label.
    }
    return label;
}

std::string RecordedSizeText(TMainFormContract& form)
{
    TQuorvexSDK& sdk = form.Burner();
    const TMediumInfo medium = sdk.MediumInformation();
    double bytes = 0;
    if (medium.LastSession > 0)
        for (int session = medium.FirstSession; session <= medium.LastSession; ++session)
            // 0: the engine's first selected burn device, the chosen drive.
            if (sdk.GetSessionInformation(0, session))
                bytes += double(sdk.SessionInformation().SessionSize) * 2048;
    const FormServices& services = form.Services();
    return DataSizeText(bytes, services.Translate("Strings2", "MB", "MB"), services.Translate("Strings2", "KB", "KB"));
}

SourceDiscPanel DescribeSourceDisc(TMainFormContract& form, const std::string& unfilled)
{
    FormServices& services = form.Services();
    auto T = [&services](const char* section, const char* key, const char* text) {
        return services.Translate(section, key, text);
    };
    TQuorvexSDK& sdk = form.Burner();
    const TMediumInfo medium = sdk.MediumInformation();
    SourceDiscPanel panel{unfilled, unfilled, unfilled, unfilled};
    if (form.NoDisc() || medium.MediumTypeCode == 0) {
        panel.medium = T("Captions3", "NoDisc", "No disc");
        return panel;
    }
    panel.medium = form.DiscType();
    if (medium.MediumStatus == mtEmptyDisk || medium.MediumUsedSize == 0) {
        panel.status = T("v3.0", "EmptyDisc", "Empty disc");
        return panel;
    }
    panel.size = RecordedSizeText(form);
    panel.label = ReadVolumeLabel(sdk, form.SelectedDrive());
    switch (medium.MediumStatus) {
    case mtIncompleteDisk: panel.status = T("v3.0", "IncompleteDisc", "Incomplete disc"); break;
    case mtCompleteDisk: panel.status = T("v3.0", "CompleteDisc", "Complete disc"); break;
    default: panel.status = T("Captions3", "Unknown", "Unknown"); break;
    }
    // A recognised CD layout replaces the complete or incomplete status set above; other types
    // keep it.
    switch (medium.ExtendedMediumType) {
    case emtCD_Audio: panel.status = "Audio CD"; break;
    case emtCD_MixedMode: panel.status = "Mixed-mode disc"; break;
    case emtCD_Enhanced: panel.status = "Enhanced disc"; break;
    case emtCD_Multisession: panel.status = "Multisession disc"; break;
    default: break;
    }
    return panel;
}

} // namespace Quorvex
