// Adding audio files as rows: each path is filtered by its extension, let
// the engine test it as a track of its audio project, measured, and its
// artist and title read from its tags. The progress dialog runs the scan
// in slices on the GUI thread and lists the files the engine refused.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/FormServices.h"
#include "tools/multimedia/selvaro/TrackList.h"

namespace Quorvex {
class TQuorvexSDK;
}

namespace Selvaro {

// The extensions the adding takes, upper-cased.
bool IsAudioFileName(const std::string& path);

// The adding dialog's file types: "All audio formats" first, then one each.
std::vector<std::pair<std::string, std::vector<std::string>>> AudioFileTypes(const std::string& allFormats);

struct AddOptions {
    int pause = 0;
    // Untagged files take their name without extension as title.
    bool fileNameAsTitle = false;
    // An unattended run: the dialog closes after its scan, errors or not.
    bool closeWhenDone = false;
};

class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void SetTexts(const std::map<std::string, std::string>& texts) = 0;
    virtual void SetCurrent(const std::string& folder, const std::string& name) = 0;
    virtual void SetCounts(const std::string& tracks, const std::string& errors) = 0;
    // Shows the error list when it is hidden, and adds a red line.
    virtual void AddError(const std::string& line) = 0;
    virtual void SetButtonText(const std::string& text) = 0;
    virtual void Close() = 0;
};

// Where a row came from: the index of its path in the list handed over.
struct AddedTrack {
    std::size_t entry = 0;
    TrackRow row;
};

class Tfrm_Progress {
public:
    Tfrm_Progress(Quorvex::TQuorvexSDK& sdk, Quorvex::FormServices& services, std::vector<std::string> paths,
                  AddOptions options, std::function<void(AddedTrack)> added);
    ~Tfrm_Progress();

    // Shown: the texts, then the scan 10 ms later.
    void Attach(IProgressView& view);
    void CancelClicked();
    // False once when the error list has lines: the button becomes OK and
    // the dialog waits for it.
    bool CloseQuery();

    // The lines of the error list, as shown.
    const std::vector<std::string>& Errors() const { return m_errors; }
    int Tried() const { return m_tried; }
    // Time spent in the engine's test and measuring, for the benchmark.
    std::chrono::nanoseconds EngineTime() const { return m_engineTime; }
    bool Done() const { return m_next >= m_paths.size() || m_cancelled; }

private:
    void ScanSlice();
    void AddOne(const std::string& path, std::size_t entry);
    void ShowCounts();
    void Finish();
    std::string T(const char* section, const char* key, const char* text) const;

    Quorvex::TQuorvexSDK& m_sdk;
    Quorvex::FormServices& m_services;
    std::vector<std::string> m_paths;
    AddOptions m_options;
    std::function<void(AddedTrack)> m_added;
    IProgressView* m_view = nullptr;
    std::unique_ptr<Quorvex::ITimer> m_startTimer, m_sliceTimer;
    std::size_t m_next = 0;
    int m_tried = 0;
    bool m_cancelled = false, m_confirmed = false;
    std::vector<std::string> m_errors;
    std::chrono::nanoseconds m_engineTime{0};
};

} // namespace Selvaro
