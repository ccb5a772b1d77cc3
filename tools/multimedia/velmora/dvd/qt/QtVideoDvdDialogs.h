// The video-DVD dialogs as Qt windows, and the factory the media disc
// tool's window calls.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "tools/multimedia/velmora/VideoDvdDialogs.h"
#include "tools/multimedia/velmora/dvd/DvdModeForm.h"
#include "tools/multimedia/velmora/dvd/VideoForm.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace Quorvex {
class QtHandOff;
}

namespace Velmora {

class QtDvdModeDialog : public Quorvex::QtModalView<IDvdModeView> {
public:
    QtDvdModeDialog(QWidget* parent, Tfrm_DVD& presenter);

    void SetModeTexts(const std::string& convert, const std::string& videoTs, const std::string& asIs) override;
    void SetTvSystems(const std::vector<std::string>& names) override;
    void SetTvSystemIndex(int index) override;
    int TvSystemIndex() const override;
    void SetTvSystemEnabled(bool enabled) override;
    DvdMode Mode() const override;

protected:
    // OK is the only way out.
    void reject() override {}

private:
    QRadioButton* m_convert;
    QRadioButton* m_videoTs;
    QRadioButton* m_asIs;
    QComboBox* m_tvSystem;
};

class QtVideoDialog : public Quorvex::QtModalView<IVideoView> {
public:
    QtVideoDialog(QWidget* parent, Tfrm_Video& presenter);

    void SetLabels(const std::string& elapsed, const std::string& remaining, const std::string& cancel) override;
    void SetFileName(const std::string& text) override;
    void SetProgress(int percent) override;
    void SetPercent(const std::string& text) override;
    void SetElapsed(const std::string& text) override;
    void SetRemaining(const std::string& text) override;
    void SetWritten(const std::string& text) override;

protected:
    // Escape and the window's close button cancel.
    void reject() override;

private:
    Tfrm_Video& m_presenter;
    QLabel* m_file;
    QProgressBar* m_progress;
    QLabel* m_percent;
    QLabel* m_elapsedLabel;
    QLabel* m_elapsed;
    QLabel* m_remainingLabel;
    QLabel* m_remaining;
    QLabel* m_written;
    QPushButton* m_cancel;
};

// The dialogs over ffmpeg and dvdauthor; owner is the main window (none:
// the window in front when a dialog opens), the hand-off the program's way
// onto the GUI thread.
std::unique_ptr<IVideoDvdDialogs> MakeQtVideoDvdDialogs(QWidget* owner, const Quorvex::FormServices& services,
                                                        std::shared_ptr<Quorvex::QtHandOff> handOff);

} // namespace Velmora
