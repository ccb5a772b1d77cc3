// Brasko's main window: the data and boot disc burner. The presenter
// holds the start-up, the command line, the menus, the burn run with its
// progress panel, the drives and speeds and the Recorder menu; the window
// is a thin view over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/data/brasko/BraskoMedia.h"
#include "tools/data/brasko/SessionImporter.h"
#include "tools/framework/compilation/DataToolMain.h"

namespace Quorvex {

using IBraskoDialogs = ICompilationDialogs;

inline constexpr const char* kBraskoPopupMenu = kDataToolPopupMenu;

class IBraskoView : public virtual IDataToolView {
public:
    virtual void SetBootTool(bool boot) = 0;
};

namespace Brasko {

class Tfrm_Main : public TDataToolMainForm {
public:
    Tfrm_Main(TQuorvexSDK& burner, FormServices& services, IFormRunner& forms, IBraskoDialogs& dialogs,
              ISessionImporter& sessions, DataToolArguments arguments, std::string programFolder);
    ~Tfrm_Main() override;

    const DataToolRun& Run() const { return m_run; }
    void SetCopies(int copies) { m_copies = copies; }

    // Creation (the window settings), first showing, then the start timer.
    void Attach(IBraskoView& view);
    void Shown() override;

    // Menus and toolbar (the shared commands are the skeleton's).
    void BurnClicked() override;
    void NewClicked() override;
    void OptionsClicked() override;
    void CloseSessionClicked();

    // The compilation continues the disc: its file system stays the disc's.
    bool FileSystemLocked() const { return m_multisession; }

    // Exposed for the events and timers.
    void BeforeBurn() override;
    void FinishBurn();

protected:
    SpeedList SpeedsWithoutDisc() override;
    void ApplySettings() override;
    void ResetCompilation() override;
    void StartBurn() override;
    void FinishCopy() override { FinishBurn(); }
    std::int64_t FilesOnDisc() override { return m_compilation.Totals().files; }
    void ShowCommandLineMedium(int fileSystem) override;
    void CommandLineDiscRead(int fileSystem) override;
    bool BurnsFromCommandLine() const override { return m_arguments.BurnAtOnce(); }
    void StartCommandLineRun() override;
    void Finalized() override;
    void BurnEnding() override;
    void ReadBackStarting() override { m_toolRun.ShowFullSoon(); }
    void Erased() override;

private:
    void ShowMedium(int disc, int fileSystem);
    std::string FileSystemText();
    void ReplaySessionChanges();

    ISessionImporter& m_sessions;
    IBraskoView* m_view = nullptr;
    std::string m_multiLabel;
    bool m_multisession = false, m_multiDVD = false, m_successImport = false, m_newSession = false;
    int m_sessionToImport = 0;
    std::int64_t m_usedOnDisc = 0;
};

} // namespace Brasko

} // namespace Quorvex
