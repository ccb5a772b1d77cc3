// The conversion and authoring dialog: converts each source video into the
// conversion folder as dvdN.mpg, one after the other, then writes dvd.xml
// and runs dvdauthor on a worker, whose end closes the dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/multimedia/velmora/VideoDvdDialogs.h"
#include "tools/multimedia/velmora/dvd/VideoConverter.h"

namespace Velmora {

class IProgramRunner;

class IVideoView : public Quorvex::ICaptionedView {
public:
    virtual void SetLabels(const std::string& elapsed, const std::string& remaining, const std::string& cancel) = 0;
    virtual void SetFileName(const std::string& text) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void SetPercent(const std::string& text) = 0;
    virtual void SetElapsed(const std::string& text) = 0;
    virtual void SetRemaining(const std::string& text) = 0;
    // The size of the output written so far.
    virtual void SetWritten(const std::string& text) = 0;
    virtual void Close() = 0;
};

// Bytes written as the dialog shows them: whole KB up to 1 MiB, else MB
// with two decimals.
std::string WrittenSizeText(std::int64_t bytes, const std::string& mbText);
// The size of a file; 0 when there is none.
std::int64_t FindFileSize(const std::string& path);

class Tfrm_Video {
public:
    // conversionFolder ends in '/'.
    Tfrm_Video(const Quorvex::FormServices& services, VideoDvdFields& fields, std::string conversionFolder,
               Quorvex::ILogView& log, IVideoConverter& converter, IProgramRunner& dvdauthor);
    ~Tfrm_Video();
    Tfrm_Video(const Tfrm_Video&) = delete;
    Tfrm_Video& operator=(const Tfrm_Video&) = delete;

    void Attach(IVideoView& view) { m_view = &view; }
    void Shown();
    void CancelClicked();

    // The converted files, in order: the titles of dvd.xml.
    const std::vector<std::string>& Titles() const { return m_titles; }

private:
    void StartTick();
    void ElapsedTick();
    void ProcessTick();
    void ConvertNext();
    void ConvertFile(const std::string& source, const std::string& target);
    void Progress(const ConvertProgress& notice);
    void Ended(const ConvertEnd& notice);
    void Fail(const std::string& line);
    void StartAuthoring();
    void CloseDialog();
    void ShowCaption();
    std::string Translate(const char* section, const char* key, const char* text) const;

    const Quorvex::FormServices& m_services;
    VideoDvdFields& m_fields;
    const std::string m_folder;
    Quorvex::ILogView& m_log;
    IVideoConverter& m_converter;
    IProgramRunner& m_dvdauthor;
    IVideoView* m_view = nullptr;

    std::unique_ptr<Quorvex::ITimer> m_startTimer;
    std::unique_ptr<Quorvex::ITimer> m_elapsedTimer;
    std::unique_ptr<Quorvex::ITimer> m_processTimer;
    std::unique_ptr<Quorvex::IWorker> m_authoring;

    std::size_t m_sourceCount = 0;
    std::size_t m_index = 0;
    int m_totalSeconds = 0;
    int m_fileSeconds = 0;
    std::int64_t m_totalDuration = 0;
    std::int64_t m_currentDuration = 0;
    std::string m_outputPath;
    std::string m_convertingText;
    std::string m_mbText;
    std::vector<std::string> m_titles;
    bool m_converting = false;
    bool m_closed = false;
};

} // namespace Velmora
