// The media disc tool's main window: MP3 discs, video DVDs and BDMV/AVCHD
// discs from one compilation editor. The presenter holds the start-up, the
// command line, the compilation kind's set-up, the menus, the burn road with
// its progress panel and the read-back; the window is a thin view over it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/framework/compilation/CompilationToolForm.h"
#include "tools/framework/compilation/DataToolCommandLine.h"
#include "tools/framework/CommandLine.h"
#include "tools/framework/TaskbarProgress.h"
#include "tools/framework/forms/FormRunner.h"
#include "tools/multimedia/velmora/MediaOptionsForm.h"
#include "tools/multimedia/velmora/MediaSettings.h"
#include "tools/multimedia/velmora/MediaTypes.h"
#include "tools/multimedia/velmora/VideoDvdDialogs.h"

namespace Quorvex {
class Tfrm_Adding;
class Tfrm_Prepare;
} // namespace Quorvex

namespace Velmora {

// The command line: the compilation kind ("DVD" when none), then, as the
// data tools take them, a path, the drive letter, "-B" to burn at once,
// the disc name and "-X" to close after the burn.
using VelmoraArguments = Quorvex::DataToolArguments;

VelmoraArguments ParseVelmoraArguments(const std::vector<std::string>& words);

// The dialogs the main window shows modally.
class IMediaDialogs : public Quorvex::IFormsRunner<Quorvex::Tfrm_Adding, Quorvex::Tfrm_Prepare, MediaOptionsForm> {};

class IVelmoraView : public Quorvex::ICompilationToolView {};

// The conversion folder's place below the application-data folder.
inline constexpr const char* kConversionFolder = "/Korvane/Temp/DVDVIDEO";

class Tfrm_Main : public Quorvex::CompilationToolForm {
public:
    Tfrm_Main(Quorvex::TQuorvexSDK& burner, Quorvex::FormServices& services, Quorvex::IFormRunner& forms,
              IMediaDialogs& dialogs, IVideoDvdDialogs& video, VelmoraArguments arguments, std::string programFolder);
    ~Tfrm_Main() override;

    const std::string& CompilationType() const { return m_type; }
    MediaOptions& Options() { return m_options; }
    const MediaWindowSettings& WindowSettings() const { return m_window; }
    VideoDvdFields& VideoFields() { return m_video; }
    int Copies() const { return m_options.copies; }
    // The run: its caption and outcome.
    const Quorvex::ToolRun& CurrentRun() const { return m_toolRun; }

    void Attach(IVelmoraView& view);
    void Shown();
    void StartUp();

    void BurnClicked();
    void NewClicked();
    // A compilation, or a playlist into a new compilation.
    void OpenClicked() override;
    void OptionsClicked();
    void EraseClicked();
    void DiscSizeChosen(int index);

    bool CloseQuery();
    // The window's size and columns to keep.
    void Closing(bool maximized, int height, int width, const std::array<int, 4>& columns);

    void AddFiles(const std::vector<std::string>& paths) override;

    void BeforeBurn();
    void FinishBurn();

protected:
    Quorvex::SpeedList SpeedsWithoutDisc() override;
    int ChosenSpeedEntry(const Quorvex::SpeedList& list) override;
    bool AlwaysLowestSpeed() const override;

private:
    void BuildActionTable();
    void ConnectEvents();
    void LoadOptions();
    void NewCompilation();
    void ApplySettings();
    void InsertDisc(const char* messageKey, const char* message, const char* mediaKey, const char* media);
    bool EraseQuestion();
    void StartBurnView();
    void PrepareAndBurn();
    bool ConvertVideos();
    void StartBurnThread();
    void FailPrepare(const std::string& line);
    // A burn refused before it began, on a command line that closes after it.
    void FinishAfterRefusal();
    // The run stops before its next copy burned; it ends as its outcome
    // says, and a run that closes by itself closes.
    void StopBeforeBurn();
    void Finalized();
    void BurnDone(const std::string& error);
    void VerifyDisc();
    void ResetProgressPanel();
    bool DroppedPlaylist(const std::vector<std::string>& paths);
    void LoadPlayList(const std::string& path);
    void AddCommandLinePath();
    // A run that closes by itself burns the command line's folder as it is.
    bool BurnsVideoTsFolder() const;
    // What of the path goes to the disc's VIDEO_TS: the path when it names a
    // folder's contents or a folder named VIDEO_TS, the VIDEO_TS in a folder;
    // empty when that is no valid VIDEO_TS folder.
    std::string VideoTsSource(const std::string& path);
    std::string ConversionFolder();

    std::string m_type;
    Quorvex::IFormRunner& m_forms;
    IMediaDialogs& m_dialogs;
    IVideoDvdDialogs& m_videoDialogs;
    VelmoraArguments m_arguments;
    IVelmoraView* m_view = nullptr;
    MediaOptions m_options;
    MediaWindowSettings m_window;
    VideoDvdFields m_video;
    Quorvex::TDateTime m_compilationDate = 0;
    bool m_burning = false, m_firstProgressSeen = false, m_failed = false;
    int m_oneTimesSpeed = 1385;
    bool m_driveJustRead = false;
    std::unique_ptr<Quorvex::ITimer> m_verifyTimer, m_writeDoneTimer, m_startTimer;
};

} // namespace Velmora
