// Reading the audio CD into the track list: the first session's tracks
// with their CD-Text, read on a worker while a small window asks the user
// to wait.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/FormRunner.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/multimedia/ruskelt/RipRules.h"

namespace Quorvex {
class TQuorvexSDK;
}

namespace Ruskelt {

// What the disc gave: the rows in track order and the disc's CD-Text
// (set only when the disc has CD-Text).
struct AudioDiscContents {
    std::vector<TrackRow> rows;
    bool cdText = false;
    std::string title, performer;
};

// The wrapper's questions about the disc in the burn device; captions from
// the tags when tagNames is on.
AudioDiscContents ReadAudioDisc(Quorvex::TQuorvexSDK& sdk, bool tagNames);

// The waiting window: reads the disc on a worker and closes itself when
// the rows are there.
class Tfrm_Fill {
public:
    Tfrm_Fill(Quorvex::TQuorvexSDK& burner, Quorvex::FormServices& services, bool tagNames);
    ~Tfrm_Fill();

    void Attach(Quorvex::IWaitPanelView& view);
    void Shown();

    // Valid once the window has closed.
    const AudioDiscContents& Contents() const { return m_contents; }

private:
    Quorvex::TQuorvexSDK& m_burner;
    Quorvex::FormServices& m_services;
    bool m_tagNames;
    Quorvex::IWaitPanelView* m_view = nullptr;
    std::unique_ptr<Quorvex::IWorker> m_worker;
    AudioDiscContents m_read;     // written by the worker
    AudioDiscContents m_contents; // handed over on the GUI thread
};

} // namespace Ruskelt
