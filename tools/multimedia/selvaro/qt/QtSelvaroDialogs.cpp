/*
 * Builds the Qt dialogs for the scan's progress, the options and the CD-Text, and shows the colour
 * and file property boxes. Each dialog class implements the view interface of a form object that
 * holds the logic: the constructor creates named controls, then calls Attach, through which the
 * form gets its view. User actions go to the form, which answers through the view's methods.
 * Controls are mostly looked up by object name, so the names given in the constructors must match
 * those used in the lookups and in the forms' text maps.
 */
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

#include "tools/framework/qt/forms/QtModalForm.h"
#include "tools/framework/qt/forms/QtToolWindow.h"
#include "tools/multimedia/selvaro/qt/QtSelvaroWindow.h"

namespace Selvaro {

using namespace Quorvex;

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Labelled text boxes on a page, each pair a label's and its box's name.
void AddEditRows(QWidget* page, QFormLayout& layout, std::initializer_list<std::pair<const char*, const char*>> rows)
{
    // The names passed here are what findChild later searches for.
    for (const auto& [label, box] : rows)
        layout.addRow(NamedWidget<QLabel>(page, label), NamedWidget<QLineEdit>(page, box));
}

// The validator belongs to the box and is deleted with it. It does not prevent an empty box, so
// the text read back can be empty rather than a number.
QLineEdit* NumberBox(QWidget* parent, const char* name, int maximum, int digits)
{
    auto* box = NamedWidget<QLineEdit>(parent, name);
    box->setValidator(new QIntValidator(0, maximum, box));
    box->setMaxLength(digits);
    return box;
}

// Shows the scan of Tfrm_Progress. The button, Escape and the window's close request all lead to
// CancelClicked, so the form alone decides when the dialog ends.
class QtProgressForm : public QtModalForm, public IProgressView {
public:
    QtProgressForm(QWidget* parent, Tfrm_Progress& form) : QtModalForm(parent), m_form(form)
    {
        setObjectName(QStringLiteral("frm_Progress"));
        // Customized hints with only a title leave out the usual close button.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        auto* grid = new QGridLayout(this);
        int row = 0;
        // The first pair spells out its type, which sets the element type for the other braced
        // pairs.
        for (const auto& [label, value] : {std::pair{"lbl_Name", "lbl_NameValue"},
                                           {"lbl_Path", "lbl_PathValue"},
                                           {"lbl_Files", "lbl_FilesCount"},
                                           {"lbl_Errors", "lbl_ErrorCount"}}) {
            grid->addWidget(NamedWidget<QLabel>(this, label), row, 0, Qt::AlignTop);
            auto* shown = NamedWidget<QLabel>(this, value);
            shown->setWordWrap(true);
            shown->setMinimumWidth(360);
            grid->addWidget(shown, row++, 1);
        }
        m_log = NamedWidget<QTextEdit>(this, "mem_Log");
        m_log->setReadOnly(true);
        m_log->setMinimumHeight(118);
        // Hidden until AddError brings the first refused file.
        m_log->hide();
        grid->addWidget(m_log, row++, 0, 1, 2);
        m_button = NamedWidget<QPushButton>(this, "btn_Cancel");
        m_button->setDefault(true);
        grid->addWidget(m_button, row, 0, 1, 2, Qt::AlignHCenter);
        connect(m_button, &QPushButton::clicked, this, [this] { m_form.CancelClicked(); });
        // Must stay last: Attach calls SetTexts and SetCounts straight away, and these need the
        // labels and the button to exist.
        m_form.Attach(*this);
    }

    void SetTexts(const std::map<std::string, std::string>& texts) override
    {
        // at() throws when the key is missing, so the form has to supply a text for the window's
        // own name.
        setWindowTitle(Q(texts.at("frm_Progress")));
        ApplyTexts(*this, texts);
    }
    void SetCurrent(const std::string& folder, const std::string& name) override
    {
        findChild<QLabel*>(QStringLiteral("lbl_PathValue"))->setText(Q(folder));
        findChild<QLabel*>(QStringLiteral("lbl_NameValue"))->setText(Q(name));
    }
    void SetCounts(const std::string& tracks, const std::string& errors) override
    {
        findChild<QLabel*>(QStringLiteral("lbl_FilesCount"))->setText(Q(tracks));
        findChild<QLabel*>(QStringLiteral("lbl_ErrorCount"))->setText(Q(errors));
    }
    void AddError(const std::string& line) override
    {
        m_log->show();
        // The line is inserted as HTML, so a file name containing "<" or "&" has to be escaped to
        // appear as written.
        m_log->append(QStringLiteral("<span style=\"color:red\">%1</span>").arg(Q(line).toHtmlEscaped()));
    }
    void SetButtonText(const std::string& text) override { m_button->setText(Q(text)); }
    // A request rather than a command: while CloseQuery returns false the dialog stays open, as it
    // does after a scan with errors.
    void Close() override
    {
        if (m_form.CloseQuery())
            CloseForm();
    }

protected:
    // QDialog calls this for Escape. Not calling the base version keeps the dialog open until the
    // form has ended the scan.
    void reject() override { m_form.CancelClicked(); }
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event keeps the window open; the form closes it later through Close().
        event->ignore();
        m_form.CancelClicked();
    }

private:
    Tfrm_Progress& m_form;
    QTextEdit* m_log;
    QPushButton* m_button;
};

// Gives the form access to its controls by name. The names match the control column of
// kOptionKeys, so a key added there with a control needs a widget of that name here.
class QtOptionsForm : public QtModalForm, public IOptionsView {
public:
    QtOptionsForm(QWidget* parent, Tfrm_Options& form) : QtModalForm(parent), m_form(form)
    {
        setObjectName(QStringLiteral("frm_Options"));
        auto* layout = new QVBoxLayout(this);
        auto* tabs = NamedWidget<QTabWidget>(this, "pgc_Options");
        layout->addWidget(tabs);
        auto* burn = NamedWidget<QWidget>(tabs, "tab_Burn");
        auto* burnLayout = new QFormLayout(burn);
        for (const char* box : {"chk_Lowest", "chk_Eject", "chk_BurnProof", "chk_OPC"})
            burnLayout->addRow(NamedWidget<QCheckBox>(burn, box));
        burnLayout->addRow(NamedWidget<QLabel>(burn, "lbl_Method"), NamedWidget<QComboBox>(burn, "cb_Method"));
        burnLayout->addRow(NamedWidget<QLabel>(burn, "lbl_Cache"), NumberBox(burn, "txt_Cache", kMaxCache, 4));
        burnLayout->addRow(NamedWidget<QLabel>(burn, "lbl_Copies"), NumberBox(burn, kCopiesBox, kMaxCopies, 2));
        tabs->addTab(burn, QString());
        auto* audio = NamedWidget<QWidget>(tabs, "tab_Audio");
        auto* audioLayout = new QFormLayout(audio);
        for (const char* box : {"chk_CDTEXT", "chk_Filename", "chk_Unicode"})
            audioLayout->addRow(NamedWidget<QCheckBox>(audio, box));
        audioLayout->addRow(NamedWidget<QLabel>(audio, "lbl_Pause"), NumberBox(audio, "txt_Pause", kMaxPause, 2));
        // Stored only: never shown.
        for (const char* box : {"chk_Temp", "chk_Normalize"})
            NamedWidget<QCheckBox>(audio, box)->hide();
        NamedWidget<QLabel>(audio, "lbl_Volume")->hide();
        NumberBox(audio, "txt_Volume", kMaxVolume, 3)->hide();
        tabs->addTab(audio, QString());
        const OkCancelRow buttons = AddOkCancel(*this, m_form);
        auto* defaults = NamedWidget<QPushButton>(this, "btn_Default");
        // Position 0 puts the defaults button ahead of the buttons already in the row.
        buttons.row->insertWidget(0, defaults);
        layout->addLayout(buttons.row);
        connect(defaults, &QPushButton::clicked, this, [this] { m_form.DefaultClicked(); });
        // toggled also fires when code changes the state, so a SetChecked that flips this hidden
        // box calls NormalizeClicked as well. clicked would react to the user only.
        connect(findChild<QCheckBox*>(QStringLiteral("chk_Normalize")), &QCheckBox::toggled, this,
                [this] { m_form.NormalizeClicked(); });
        // Comes after the controls and connections, so that the form can fill the dialog from
        // within Attach.
        m_form.Attach(*this);
    }

    void SetChecked(const std::string& name, bool checked) override { Box<QCheckBox>(name)->setChecked(checked); }
    bool Checked(const std::string& name) const override { return Box<QCheckBox>(name)->isChecked(); }
    void SetIndex(const std::string& name, int index) override { Box<QComboBox>(name)->setCurrentIndex(index); }
    int Index(const std::string& name) const override { return Box<QComboBox>(name)->currentIndex(); }
    void SetText(const std::string& name, const std::string& text) override { Box<QLineEdit>(name)->setText(Q(text)); }
    std::string Text(const std::string& name) const override { return Box<QLineEdit>(name)->text().toStdString(); }
    void SetTexts(const std::map<std::string, std::string>& texts) override
    {
        setWindowTitle(Q(texts.at("frm_Options")));
        ApplyTexts(*this, texts);
    }
    void SetMethodItems(const std::vector<std::string>& items) override
    {
        FillComboBox(*Box<QComboBox>("cb_Method"), items, 1);
    }
    void SetVolumeEnabled(bool enabled) override
    {
        Box<QLineEdit>("txt_Volume")->setEnabled(enabled);
        Box<QLabel>("lbl_Volume")->setEnabled(enabled);
    }
    void Close() override { CloseForm(); }

private:
    template <class Widget>
    Widget* Box(const std::string& name) const
    {
        // Both the name and the widget type must match, otherwise findChild returns null. Asking
        // for a QLineEdit under a check box's name finds nothing.
        return findChild<Widget*>(Q(name));
    }

    Tfrm_Options& m_form;
};

// Edits the CD-Text of a track and of the disc on two pages. Both pages share the CdTextFields
// structure, and Fill and Read move its nine fields to and from the boxes by position.
class QtCdTextForm : public QtModalForm, public ICdTextView {
public:
    QtCdTextForm(QWidget* parent, Tfrm_CDText& form) : QtModalForm(parent), m_form(form)
    {
        setObjectName(QStringLiteral("frm_CDText"));
        auto* layout = new QVBoxLayout(this);
        m_tabs = NamedWidget<QTabWidget>(this, "pgc_CDText");
        layout->addWidget(m_tabs);
        m_track = NamedWidget<QWidget>(m_tabs, "tab_Track");
        auto* track = new QFormLayout(m_track);
        auto* name = NamedWidget<QLineEdit>(m_track, "txt_Name");
        // For display only, yet the box takes part in SetTrack and Track, so the name comes back
        // with the other fields.
        name->setReadOnly(true);
        name->setEnabled(false);
        track->addRow(NamedWidget<QLabel>(m_track, "Label2"), name);
        AddEditRows(m_track, *track,
                    {{"lbl_Performer", "txt_performer"},
                     {"lbl_Title", "txt_Title"},
                     {"lbl_Songwriter", "txt_Songwriter"},
                     {"lbl_Composer", "txt_Composer"},
                     {"lbl_Arranger", "txt_Arranger"},
                     {"lbl_Message", "txt_Message"},
                     {"lbl_ISRC", "txt_ISRC"}});
        // The lookup works here because AddEditRows has just created the box. The limit caps the
        // length only; a shorter code can still be entered.
        Edit("txt_ISRC")->setMaxLength(static_cast<int>(kIsrcLength));
        track->addRow(NamedWidget<QLabel>(m_track, "Label6"), NumberBox(m_track, "txt_Pause", 99, 2));
        m_tabs->addTab(m_track, QString());
        auto* disc = NamedWidget<QWidget>(m_tabs, "tab_Disc");
        auto* discLayout = new QFormLayout(disc);
        AddEditRows(disc, *discLayout,
                    {{"lbl_DiscPerformer", "txt_DiscPerformer"},
                     {"lbl_DiscTitle", "txt_DiscTitle"},
                     {"lbl_DiscSongwriter", "txt_DiscSongWriter"},
                     {"lbl_DiscComposer", "txt_DiscComposer"},
                     {"lbl_DiscArranger", "txt_DiscArranger"},
                     {"lbl_DiscMessage", "txt_DiscMessage"},
                     {"lbl_MCN", "txt_MCN"}});
        Edit("txt_MCN")->setMaxLength(static_cast<int>(kMcnLength));
        m_tabs->addTab(disc, QString());
        layout->addLayout(AddOkCancel(*this, m_form).row);
        m_form.Attach(*this);
    }

    void SetTexts(const std::map<std::string, std::string>& texts) override
    {
        setWindowTitle(Q(texts.at("frm_CDText")));
        ApplyTexts(*this, texts);
    }
    void ShowTrackPage(bool shown) override
    {
        // Page 0 is the track and page 1 the disc, following the order of the addTab calls. With
        // the track page hidden, the disc page is brought to the front.
        m_tabs->setTabVisible(0, shown);
        m_tabs->setCurrentIndex(shown ? 0 : 1);
    }
    void SetTrack(const CdTextFields& f) override
    {
        // The order must be that of the value arrays in Fill and Read: name, performer, title,
        // songwriter, composer, arranger, message, code, pause.
        Fill({"txt_Name", "txt_performer", "txt_Title", "txt_Songwriter", "txt_Composer", "txt_Arranger", "txt_Message",
              "txt_ISRC", "txt_Pause"},
             f);
    }
    CdTextFields Track() const override
    {
        return Read({"txt_Name", "txt_performer", "txt_Title", "txt_Songwriter", "txt_Composer", "txt_Arranger",
                     "txt_Message", "txt_ISRC", "txt_Pause"});
    }
    void SetDisc(const CdTextFields& f) override
    {
        // The disc has no name or pause box, so empty names hold the first and last places. The
        // code field carries the MCN here and the ISRC on the track page. Lookups are
        // case-sensitive: this box is "txt_DiscSongWriter", the track's is "txt_Songwriter".
        Fill({"", "txt_DiscPerformer", "txt_DiscTitle", "txt_DiscSongWriter", "txt_DiscComposer", "txt_DiscArranger",
              "txt_DiscMessage", "txt_MCN", ""},
             f);
    }
    CdTextFields Disc() const override
    {
        // The fields with an empty name keep the value they have in a new CdTextFields.
        return Read({"", "txt_DiscPerformer", "txt_DiscTitle", "txt_DiscSongWriter", "txt_DiscComposer",
                     "txt_DiscArranger", "txt_DiscMessage", "txt_MCN", ""});
    }
    void Close() override { CloseForm(); }

private:
    using Names = std::array<const char*, 9>;

    QLineEdit* Edit(const char* name) const
    {
        // An empty name means that there is no such box; Fill and Read skip the null result.
        return *name ? findChild<QLineEdit*>(QString::fromLatin1(name)) : nullptr;
    }

    // Callers must list all nine names, using "" for a missing box: a shorter list would leave
    // null pointers in the array, which Edit would dereference.
    void Fill(const Names& names, const CdTextFields& f)
    {
        const std::string* values[] = {&f.name,     &f.performer, &f.title, &f.songwriter, &f.composer,
                                       &f.arranger, &f.message,   &f.code,  &f.pause};
        for (std::size_t i = 0; i < names.size(); ++i)
            if (QLineEdit* box = Edit(names[i]))
                box->setText(Q(*values[i]));
    }

    CdTextFields Read(const Names& names) const
    {
        CdTextFields f;
        // Same order as in Fill; a field added to one array has to go into the other and into the
        // four name lists.
        std::string* values[] = {&f.name,     &f.performer, &f.title, &f.songwriter, &f.composer,
                                 &f.arranger, &f.message,   &f.code,  &f.pause};
        for (std::size_t i = 0; i < names.size(); ++i)
            if (QLineEdit* box = Edit(names[i]))
                *values[i] = box->text().toStdString();
        return f;
    }

    Tfrm_CDText& m_form;
    QTabWidget* m_tabs;
    QWidget* m_track;
};

} // namespace

void QtSelvaroDialogs::Run(Tfrm_Progress& form)
{
    RunDialog<QtProgressForm>(m_parent, form);
}

void QtSelvaroDialogs::Run(Tfrm_Options& form)
{
    RunDialog<QtOptionsForm>(m_parent, form);
}

void QtSelvaroDialogs::Run(Tfrm_CDText& form)
{
    QtCdTextForm window(m_parent, form);
    // exec returns only once the dialog has closed, so the window can live on the stack.
    window.exec();
}

bool QtSelvaroDialogs::ChooseColor(std::uint32_t& color)
{
    // Red is in the lowest byte: the default 0x00BAA601 opens the chooser with red 0x01, green
    // 0xA6 and blue 0xBA.
    const QColor initial(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                         static_cast<int>((color >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(initial, m_parent);
    // A cancelled chooser returns an invalid colour; the caller's value then stays as it was.
    if (!chosen.isValid())
        return false;
    // Stored as the settings file holds colours: blue, green, red from the top.
    color = static_cast<std::uint32_t>(chosen.red()) | static_cast<std::uint32_t>(chosen.green()) << 8 |
            static_cast<std::uint32_t>(chosen.blue()) << 16;
    return true;
}

void QtSelvaroDialogs::ShowFileProperties(const std::string& path)
{
    const QFileInfo file(Q(path));
    // Passing all four texts in one arg call replaces the markers in a single pass, so a file name
    // that contains "%2" is shown unchanged.
    const QString text = QStringLiteral("%1\n%2\n%3\n%4")
                             .arg(file.fileName(), file.absolutePath(), QLocale().formattedDataSize(file.size()),
                                  QLocale().toString(file.lastModified(), QLocale::ShortFormat));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Korvane"), text, QMessageBox::Ok, m_parent);
    box.exec();
}

} // namespace Selvaro
