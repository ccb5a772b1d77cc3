/*
 * Composes the texts of the disc information dialog and the about box and hands them to their
 * views. For a disc, Attach lets Build read the medium record the wrapper holds, walk its sessions
 * and tracks into a tree, and turn the figures into label and value rows. The walk also adds up
 * the session bytes, which the used-space row prefers to the medium's own figure. Status decides
 * both the status row and whether the free-space row is forced to zero, so it runs before that
 * row. Each form keeps its view by pointer from Attach on, and the other handlers need that
 * pointer.
 */
#include "tools/framework/forms/DiscInfoForms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/framework/ProductInfo.h"
#include "tools/framework/QuorvexSDK.h"

#ifndef KORVANE_BUILD_DATE
// Stands in when the build defines no date; the about box then reads "Compiled on unknown" in its
// default wording.
#define KORVANE_BUILD_DATE "unknown"
#endif
#ifndef KORVANE_BUILD_YEAR
#define KORVANE_BUILD_YEAR "2026"
#endif

namespace Quorvex {

namespace {

constexpr double kMebibyte = 1048576.0;
// A double, so a sector count multiplied by it is computed in floating point and a large disc
// cannot overflow an integer.
constexpr double kSectorBytes = 2048.0;

// Pads to at least two digits: 7 gives "07", 123 stays "123". The longest 32-bit number takes 11
// characters and the terminator, so 16 are enough.
std::string TwoDigits(std::int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

// Whole mebibytes, halves to the even neighbour.
long long RoundedMebibytes(double bytes)
{
    // nearbyint follows the current rounding mode, by default to even: 2.5 gives 2, where the
    // llround in Megabytes gives 3. Tree and row figures can therefore differ on an exact half.
    return static_cast<long long>(std::nearbyint(bytes / kMebibyte));
}

} // namespace

// ---- Tfrm_Lorvico

Tfrm_Lorvico::Tfrm_Lorvico(TMainFormContract& main) : m_main(main) {}

void Tfrm_Lorvico::Attach(ILorvicoView& view)
{
    m_view = &view;
    const FormServices& services = m_main.Services();
    m_view->SetOkText(services.Translate("Buttons", "OK", "OK"));
    m_view->SetCaption(services.Translate("v2.3.0", "Lorvico", "Disc Information"));
    // Must be set before Build runs, as the size texts of the tree and the rows append it.
    m_mb = services.Translate("Strings2", "MB", "MB");
    if (m_main.NoDisc()) {
        // Without a disc the one row has an empty value, and the wrapper is not asked for
        // anything.
        m_rows.emplace_back(services.Translate("Captions3", "NoDisc", "No disc"), "");
        m_view->SetRows(m_rows);
        return;
    }
    // An EQuorvexSDK thrown by Build is caught below, so the flow still reaches SetBusy(false).
    m_view->SetBusy(true);
    try {
        Build();
    } catch (const EQuorvexSDK&) {
        // The wrapper went inactive: show what was gathered.
    }
    // Build stores its single root only after the session walk; if it stopped earlier, a default
    // node is shown instead.
    m_view->SetTree(m_tree.empty() ? DiscTreeNode{} : m_tree.front());
    m_view->SetRows(m_rows);
    m_view->SetBusy(false);
}

void Tfrm_Lorvico::OkClicked()
{
    m_view->Close();
}

std::string Tfrm_Lorvico::Megabytes(double bytes) const
{
    return GroupThousands(std::llround(bytes / kMebibyte)) + " " + m_mb;
}

void Tfrm_Lorvico::Build()
{
    TQuorvexSDK& sdk = m_main.Burner();
    const FormServices& services = m_main.Services();
    // A copy, so the session and track queries that follow cannot change the figures used for the
    // rows.
    const TMediumInfo medium = sdk.MediumInformation();
    DiscTreeNode root{m_main.DiscType(), diDataDisc, {}};
    if (medium.ExtendedMediumType == emtCD_Audio) {
        root.image = diAudioDisc;
        root.text = "Audio CD";
    }
    double usedBytes = 0;
    // With no session the tree is a bare root and usedBytes stays 0, which makes the used-space
    // row fall back to MediumUsedSize.
    if (medium.LastSession > 0)
        for (std::int32_t session = medium.FirstSession; session <= medium.LastSession; ++session)
            root.children.push_back(SessionNode(session, usedBytes));
    m_tree.push_back(std::move(root));

    bool closed = false;
    m_rows.emplace_back(services.Translate("v3.0", "DiscType", "Disc type"), m_main.DiscType());
    // Fetched ahead of the space rows because it sets closed: a complete disc shows "0 MB" free
    // whatever MediumFreeSize says.
    const std::string status = Status(closed);
    m_rows.emplace_back(services.Translate("v3.0", "DiscStatus", "Disc status"), status);
    m_rows.emplace_back(services.Translate("v3.0", "DiscSpace", "Disc space"), Megabytes(medium.MediumSize));
    m_rows.emplace_back(services.Translate("v3.0", "UsedSpace", "Used space"),
                        Megabytes(usedBytes > 0 ? usedBytes : medium.MediumUsedSize));
    m_rows.emplace_back(services.Translate("v3.0", "FreeSpace", "Free space"),
                        closed ? "0 " + m_mb : Megabytes(medium.MediumFreeSize));
    m_rows.emplace_back(services.Translate("v3.0", "Sessions", "Sessions"), std::to_string(medium.LastSession));
}

// Builds one branch and adds the session's bytes to usedBytes for the caller. 350000 sectors are
// 716800000 bytes, or 683.59 MiB, so session 1 reads "Session 01 (684 MB)".
DiscTreeNode Tfrm_Lorvico::SessionNode(std::int32_t session, double& usedBytes)
{
    TQuorvexSDK& sdk = m_main.Burner();
    const FormServices& services = m_main.Services();
    sdk.GetSessionInformation(0, session);
    const TSessionInfo info = sdk.SessionInformation();
    const double bytes = info.SessionSize * kSectorBytes;
    usedBytes += bytes;
    DiscTreeNode node{services.Translate("v2.3.0", "Session", "Session") + " " + TwoDigits(session) + " (" +
                          std::to_string(RoundedMebibytes(bytes)) + " " + m_mb + ")",
                      diSession,
                      {}};
    // A disc holds at most 99 CD or 16384 DVD/BD tracks; a wild record
    // must not keep the dialog counting.
    const std::uint32_t last = std::min<std::uint32_t>(info.LastTrack, info.FirstTrack + 16383);
    // The test for 0 yields no tracks when the record's first track is 0, and also ends the loop
    // should the unsigned counter wrap round.
    for (std::uint32_t track = info.FirstTrack; track != 0 && track <= last; ++track) {
        // Has to come before the TrackInformation call below, since TrackText is what asks the
        // wrapper for this track.
        const std::string text = TrackText(static_cast<std::int32_t>(track));
        const int image = sdk.TrackInformation().Format == tftAudio ? diAudioTrack : diDataTrack;
        node.children.push_back({text, image, {}});
    }
    return node;
}

// Requests the track and describes it, for example "Track 01: 684 MB, UDF/ISO9660".
std::string Tfrm_Lorvico::TrackText(std::int32_t track)
{
    TQuorvexSDK& sdk = m_main.Burner();
    const FormServices& services = m_main.Services();
    sdk.GetTrackInformation(0, track);
    const TTrackInfo& info = sdk.TrackInformation();
    std::string systems;
    if (info.FileSystem.Contains(fstUDF))
        systems = "UDF";
    if (info.FileSystem.Contains(fstISO9660))
        systems += (systems.empty() ? "" : "/") + std::string("ISO9660");
    if (info.FileSystem.Contains(fstBootable))
        systems += "/" + services.Translate("v3.0", "Bootable", "Bootable");
    // A track without sectors shows "Empty" in place of any file systems gathered above.
    if (info.Size == 0)
        systems = services.Translate("Captions3", "Empty", "Empty");
    if (!systems.empty())
        systems = ", " + systems;
    return services.Translate("v2.3.0", "Track", "Track") + " " + TwoDigits(track) + ": " +
           std::to_string(RoundedMebibytes(info.Size * kSectorBytes)) + " " + m_mb + systems;
}

// Reads track 1 only for an overwritable medium, because DiscStatusText ignores the file systems
// of other media.
std::string Tfrm_Lorvico::Status(bool& closed)
{
    TQuorvexSDK& sdk = m_main.Burner();
    const TMediumInfo& medium = sdk.MediumInformation();
    TFileSystemTypes systems;
    if (IsOverwritableMedium(medium.MediumTypeCode)) {
        sdk.GetTrackInformation(0, 1);
        systems = sdk.TrackInformation().FileSystem;
    }
    return DiscStatusText(medium, systems, m_main.Services(), closed);
}

std::string DiscStatusText(const TMediumInfo& medium, TFileSystemTypes firstTrackSystems, const FormServices& services,
                           bool& complete)
{
    // Cleared first, so an empty disc leaves it false even when the drive reports a complete one.
    complete = false;
    // A medium that is not overwritable counts as empty on either sign: the reported status or a
    // used size of 0.
    const bool empty = IsOverwritableMedium(medium.MediumTypeCode)
                           ? !firstTrackSystems.Contains(fstISO9660) && !firstTrackSystems.Contains(fstJoliet) &&
                                 !firstTrackSystems.Contains(fstUDF)
                           : medium.MediumStatus == mtEmptyDisk || medium.MediumUsedSize == 0;
    if (empty)
        return services.Translate("v3.0", "EmptyDisc", "Empty disc");
    switch (medium.MediumStatus) {
    case mtIncompleteDisk: return services.Translate("v3.0", "IncompleteDisc", "Incomplete disc");
    case mtCompleteDisk: complete = true; return services.Translate("v3.0", "CompleteDisc", "Complete disc");
    case mtOther: return services.Translate("Captions3", "Unknown", "Unknown");
    case mtEmptyDisk: break; // an overwritable disc with a file system
    }
    // Reached by an overwritable disc that has a file system although the drive calls it empty;
    // its status text is blank.
    return {};
}

// ---- Tfrm_About

Tfrm_About::Tfrm_About(FormServices& services) : m_services(services) {}

void Tfrm_About::Attach(IAboutView& view)
{
    m_view = &view;
    m_view->SetCaption(m_services.Translate("Welcome Hints", "About", "About"));
    m_view->SetProductName(kProductTitle);
    m_view->SetVersionNumber(m_services.Translate("Welcome About", "Version", "Version") + ": " + kProductVersion);
    const std::string notice = m_services.Translate("Welcome About", "Copyright", "Copyright") + " " +
                               KORVANE_BUILD_YEAR + " " + kProductOwner + ". " +
                               m_services.Translate("Welcome About", "Rights", "All rights reserved.");
    m_view->SetVersionText(
        m_services.Translate("v4.0", "Compiled", "Compiled on") + " " + KORVANE_BUILD_DATE + "\n\n\n" + notice + "\n" +
        m_services.Translate("v14.3", "Legal", "Please do not make illegal copies of this program."));
    m_view->SetLink(kProductHomePage);
}

void Tfrm_About::Dismissed()
{
    m_view->Close();
}

void Tfrm_About::LinkClicked()
{
    m_services.system.OpenWithDesktop(kProductHomePage);
}

} // namespace Quorvex
