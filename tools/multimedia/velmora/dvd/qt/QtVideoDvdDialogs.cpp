/*
 * Builds the two modal dialogs of the video DVD path in Qt and the object that opens them. The
 * widgets hold no logic: clicks go to a presenter, which calls back through the view's setters
 * after the dialog has attached itself in its constructor. For each call the factory's object
 * creates presenter and dialog as locals and blocks in exec until the dialog closes. For a
 * conversion it also supplies the ffmpeg converter, whose notices travel from its reader thread to
 * the GUI thread through the shared hand-off.
 */
#include "tools/multimedia/velmora/dvd/qt/QtVideoDvdDialogs.h"

#include <QApplication>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "tools/framework/qt/QtHandOff.h"
#include "tools/multimedia/velmora/dvd/ChildProcess.h"
#include "tools/multimedia/velmora/dvd/FfmpegConverter.h"

namespace Velmora {

using namespace Quorvex;

namespace {

// The object name is not shown to the user; it lets findChild and style sheets pick out the
// widget.
QLabel* NamedLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QRadioButton* NamedRadio(QWidget* parent, const char* name)
{
    auto* button = new QRadioButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

QtDvdModeDialog::QtDvdModeDialog(QWidget* parent, Tfrm_DVD& presenter) : QtModalView(parent)
{
    // A border without system buttons: OK is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_convert = NamedRadio(this, "chk_Convert");
    // The three radio buttons share one parent, so Qt makes them exclusive without a button group.
    // Checking one here means that a choice exists from the start.
    m_convert->setChecked(true);
    m_tvSystem = new QComboBox(this);
    m_tvSystem->setObjectName(QStringLiteral("cb_PAL"));
    m_videoTs = NamedRadio(this, "chk_TS");
    m_asIs = NamedRadio(this, "chk_AsIS");
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btn_OK"));
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_convert);
    auto* tvRow = new QHBoxLayout;
    tvRow->addSpacing(24);
    tvRow->addWidget(m_tvSystem, 1);
    layout->addLayout(tvRow);
    layout->addWidget(m_videoTs);
    layout->addWidget(m_asIs);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // clicked is sent for user actions and not for setChecked, so checking a button from code does
    // not call the presenter. The handlers hold the presenter by reference, so it must outlive the
    // dialog.
    for (QRadioButton* button : {m_convert, m_videoTs, m_asIs})
        connect(button, &QRadioButton::clicked, this, [&presenter] { presenter.ModeClicked(); });
    connect(ok, &QPushButton::clicked, this, [&presenter] { presenter.OkClicked(); });
    // Attached last, when every widget that the setters touch exists.
    presenter.Attach(*this);
}

void QtDvdModeDialog::SetModeTexts(const std::string& convert, const std::string& videoTs, const std::string& asIs)
{
    m_convert->setText(QString::fromStdString(convert));
    m_videoTs->setText(QString::fromStdString(videoTs));
    m_asIs->setText(QString::fromStdString(asIs));
}

void QtDvdModeDialog::SetTvSystems(const std::vector<std::string>& names)
{
    // Clearing drops the selection, and adding the first name to an empty box selects it. An index
    // set before this call is therefore lost, and SetTvSystemIndex has to follow it.
    m_tvSystem->clear();
    for (const std::string& name : names)
        m_tvSystem->addItem(QString::fromStdString(name));
}

void QtDvdModeDialog::SetTvSystemIndex(int index)
{
    // An index outside the list clears the selection instead: with four names, 4 becomes -1, and
    // TvSystemIndex then returns -1 as well.
    m_tvSystem->setCurrentIndex(index >= 0 && index < m_tvSystem->count() ? index : -1);
}

int QtDvdModeDialog::TvSystemIndex() const
{
    return m_tvSystem->currentIndex();
}

void QtDvdModeDialog::SetTvSystemEnabled(bool enabled)
{
    m_tvSystem->setEnabled(enabled);
}

// Only two buttons are asked; with neither of them checked the answer is AsIs.
DvdMode QtDvdModeDialog::Mode() const
{
    if (m_convert->isChecked())
        return DvdMode::Convert;
    return m_videoTs->isChecked() ? DvdMode::VideoTs : DvdMode::AsIs;
}

QtVideoDialog::QtVideoDialog(QWidget* parent, Tfrm_Video& presenter) : QtModalView(parent), m_presenter(presenter)
{
    setWindowTitle(QStringLiteral("Saving..."));
    setMinimumWidth(420);
    m_file = NamedLabel(this, "lbl_File");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prg_Process"));
    // The range matches the percent values of the presenter, so they are set unscaled. The bar's
    // own text is off because a separate label shows the percentage.
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_percent = NamedLabel(this, "lbl_Percent");
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_elapsedLabel = NamedLabel(this, "lbl_TimeElapsed");
    m_elapsed = NamedLabel(this, "lbl_ElapsedValue");
    m_remainingLabel = NamedLabel(this, "lbl_TimeRemaining");
    m_remaining = NamedLabel(this, "lbl_RemainingValue");
    m_written = NamedLabel(this, "lbl_FPS");
    m_written->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("btn_Close"));
    // The file name and the bar span both columns; below them captions stand in column 0 and
    // values in column 1. The captions and the button text stay empty until the presenter calls
    // SetLabels.
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_file, 0, 0, 1, 2);
    grid->addWidget(m_progress, 1, 0, 1, 2);
    grid->addWidget(m_percent, 2, 1);
    grid->addWidget(m_elapsedLabel, 3, 0);
    grid->addWidget(m_elapsed, 3, 1);
    grid->addWidget(m_remainingLabel, 4, 0);
    grid->addWidget(m_remaining, 4, 1);
    grid->addWidget(m_written, 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 6, 0, 1, 2);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_presenter.CancelClicked(); });
    presenter.Attach(*this);
    // Shown writes to the view at once, so the presenter has to be attached before this handler
    // can run.
    SetShownHandler([this] { m_presenter.Shown(); });
}

void QtVideoDialog::SetLabels(const std::string& elapsed, const std::string& remaining, const std::string& cancel)
{
    m_elapsedLabel->setText(QString::fromStdString(elapsed));
    m_remainingLabel->setText(QString::fromStdString(remaining));
    m_cancel->setText(QString::fromStdString(cancel));
}

void QtVideoDialog::SetFileName(const std::string& text)
{
    m_file->setText(QString::fromStdString(text));
}

void QtVideoDialog::SetProgress(int percent)
{
    m_progress->setValue(percent);
}

void QtVideoDialog::SetPercent(const std::string& text)
{
    m_percent->setText(QString::fromStdString(text));
}

void QtVideoDialog::SetElapsed(const std::string& text)
{
    m_elapsed->setText(QString::fromStdString(text));
}

void QtVideoDialog::SetRemaining(const std::string& text)
{
    m_remaining->setText(QString::fromStdString(text));
}

void QtVideoDialog::SetWritten(const std::string& text)
{
    m_written->setText(QString::fromStdString(text));
}

// Escape and the window's close button arrive here in Qt. The base version is not called, so they
// act like the Cancel button: the presenter stops the conversion first and then closes the view
// itself.
void QtVideoDialog::reject()
{
    m_presenter.CancelClicked();
}

namespace {

class QtVideoDvdDialogs : public IVideoDvdDialogs {
public:
    QtVideoDvdDialogs(QWidget* owner, const FormServices& services, std::shared_ptr<QtHandOff> handOff)
        : m_owner(owner), m_services(services), m_handOff(std::move(handOff))
    {
    }

    void ChooseMode(VideoDvdFields& fields, TQuorvexSDK& sdk) override
    {
        // Declared before the dialog and so destroyed after it, as the dialog's handlers refer to
        // the presenter until the end.
        Tfrm_DVD presenter(m_services, fields, sdk);
        QtDvdModeDialog dialog(Owner(), presenter);
        dialog.exec();
    }

    void ConvertAndAuthor(VideoDvdFields& fields, const std::string& conversionFolder, ILogView& log) override
    {
        // The order of these locals matters, since they are destroyed in reverse. The dialog goes
        // first, then the presenter, which stops a running conversion and waits for the authoring
        // worker, and only then the runner and the converter that it refers to. The posting
        // function holds its own share of the hand-off, so the reader thread can post for as long
        // as the converter exists.
        FfmpegConverter converter(
            [handOff = m_handOff](std::function<void()> call) { handOff->Post(std::move(call)); });
        ProgramRunner dvdauthor;
        Tfrm_Video presenter(m_services, fields, conversionFolder, log, converter, dvdauthor);
        QtVideoDialog dialog(Owner(), presenter);
        // Blocks in a nested event loop, in which the timers and the posted notices are served.
        dialog.exec();
    }

private:
    // Without an owner given, the window in front (the main window, which
    // is made after the dialogs) owns the dialog.
    QWidget* Owner() const { return m_owner ? m_owner.data() : QApplication::activeWindow(); }

    // Becomes null by itself when the widget is destroyed, so Owner then falls back to the active
    // window instead of using a dangling pointer.
    QPointer<QWidget> m_owner;
    FormServices m_services; // a set of references: the caller may pass a temporary
    std::shared_ptr<QtHandOff> m_handOff;
};

} // namespace

// The caller owns the result. The hand-off is shared with it, while the owner widget is only
// watched and not kept alive.
std::unique_ptr<IVideoDvdDialogs> MakeQtVideoDvdDialogs(QWidget* owner, const FormServices& services,
                                                        std::shared_ptr<QtHandOff> handOff)
{
    return std::make_unique<QtVideoDvdDialogs>(owner, services, std::move(handOff));
}

} // namespace Velmora
