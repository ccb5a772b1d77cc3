/*
 * Turns the first session of an audio CD into track rows, with captions from CD-Text or from track
 * numbers. The waiting window runs that read on a worker, which fills m_read alone; the completion
 * step then moves it to m_contents and closes the view.
 */
#include "tools/multimedia/ruskelt/DiscFill.h"

#include "tools/framework/QuorvexSDK.h"
#include "tools/framework/TextConvert.h"

namespace Ruskelt {

using namespace Quorvex;

namespace {

constexpr std::int64_t kSectorBytes = 2352;

} // namespace

AudioDiscContents ReadAudioDisc(TQuorvexSDK& sdk, bool tagNames)
{
    AudioDiscContents disc;
    // Disc and track CD-Text; a disc without it has none anywhere.
    disc.cdText = sdk.GetCDTextTags(0) && sdk.CDTextTagsCount() > 0;
    if (disc.cdText) {
        disc.performer = Utf16ToUtf8(sdk.CDTextTags(0).Performer);
        disc.title = Utf16ToUtf8(sdk.CDTextTags(0).Title);
    }
    // Without a readable first session the result has no rows but may still carry the disc's own
    // CD-Text.
    if (sdk.MediumInformation().LastSession <= 0 || !sdk.GetSessionInformation(0, 1))
        return disc;
    const TSessionInfo session = sdk.SessionInformation();
    for (auto n = static_cast<int>(session.FirstTrack); n <= static_cast<int>(session.LastTrack); ++n) {
        TrackRow row;
        row.number = n;
        // Entry 0 belongs to the disc, so track n is entry n; a count of 10 covers tracks 1 to 9.
        if (disc.cdText && n < sdk.CDTextTagsCount()) {
            row.performer = Utf16ToUtf8(sdk.CDTextTags(n).Performer);
            row.title = Utf16ToUtf8(sdk.CDTextTags(n).Title);
        }
        sdk.GetTrackInformation(0, n);
        // Widened before multiplying: 4500 sectors give 10,584,000 bytes.
        row.bytes = std::int64_t{sdk.TrackInformation().Size} * kSectorBytes;
        row.startSector = sdk.TrackInformation().StartLBA;
        row.caption = tagNames ? TagName(row.performer, row.title, n) : TrackText(n);
        disc.rows.push_back(std::move(row));
    }
    return disc;
}

Tfrm_Fill::Tfrm_Fill(TQuorvexSDK& burner, FormServices& services, bool tagNames)
    : m_burner(burner), m_services(services), m_tagNames(tagNames)
{
}

Tfrm_Fill::~Tfrm_Fill()
{
    // m_read is declared after m_worker and would be destroyed first, so the worker is released
    // here while its target still exists.
    m_worker.reset();
}

void Tfrm_Fill::Attach(IWaitPanelView& view)
{
    m_view = &view;
    m_view->SetText(m_services.Translate("v3.0", "LoadingContent", "Loading content, please wait..."));
}

void Tfrm_Fill::Shown()
{
    m_worker = m_services.workers.Start(
        [this] {
            try {
                m_read = ReadAudioDisc(m_burner, m_tagNames);
            } catch (const EQuorvexSDK&) {
                m_read = {}; // an inactive wrapper reads as a disc without tracks
            }
        },
        [this] {
            m_contents = std::move(m_read);
            if (m_view)
                m_view->Close();
        });
}

} // namespace Ruskelt
