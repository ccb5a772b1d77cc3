// The options presenter reaches its window's controls by name. Every name it
// uses, on every path, must be a control of the kind it expects in the Qt
// window: a renamed or mistyped control would otherwise be skipped in
// silence, and the option it carries would quietly stop working.
#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>

#include <set>
#include <string>

#include "tests/testkit/TempDir.h"
#include "tests/toolviews/ViewTestKit.h"
#include "tools/framework/compilation/qt/QtCompilationDialogs.h"

using namespace Quorvex;

namespace {

// Passes every call on to the window and notes each name that is not a
// control of the kind the call needs.
class NameCheckingView : public IOptionsView {
public:
    // Only a reference is kept, so the window must outlive this view.
    explicit NameCheckingView(QtOptionsDialog& window) : m_window(window) {}

    // The names gathered so far, each as the use and the name with a space between. Being a set,
    // it holds a name once per use however often the presenter asks for it.
    const std::set<std::string>& Missing() const { return m_missing; }

    void SetCaption(const std::string& text) override { m_window.SetCaption(text); }
    void SetTexts(const std::map<std::string, std::string>& texts) override
    {
        for (const auto& entry : texts) {
            // Any widget is accepted at first, then narrowed to buttons, labels and names that
            // begin with "tab_". An unknown name is noted by Find, and its null result skips the
            // second check. rfind with position 0 can match only at the very start, so it returns
            // 0 for a "tab_" name and npos for one with "tab_" further in.
            QWidget* control = Find<QWidget>("text", entry.first);
            if (control && !qobject_cast<QAbstractButton*>(control) && !qobject_cast<QLabel*>(control) &&
                entry.first.rfind("tab_", 0) != 0)
                m_missing.insert("text " + entry.first);
        }
        // The call is passed on even after a name was noted, so the presenter keeps going and one
        // run gathers all the bad names on its path.
        m_window.SetTexts(texts);
    }
    void SetItems(const std::string& combo, const std::vector<std::string>& items) override
    {
        // The result is not needed; Find is called for the note it leaves when the combo box is
        // missing.
        Find<QComboBox>("items", combo);
        m_window.SetItems(combo, items);
    }
    void SetPageVisible(const std::string& page, bool visible) override
    {
        Find<QWidget>("page", page);
        m_window.SetPageVisible(page, visible);
    }
    void SetEnabled(const std::string& control, bool enabled) override
    {
        Find<QWidget>("enabled", control);
        m_window.SetEnabled(control, enabled);
    }
    void SetChecked(const std::string& control, bool checked) override
    {
        // Check boxes and radio buttons both derive from QAbstractButton, so either kind passes.
        Find<QAbstractButton>("check", control);
        m_window.SetChecked(control, checked);
    }
    bool Checked(const std::string& control) const override
    {
        Find<QAbstractButton>("check", control);
        return m_window.Checked(control);
    }
    void SetIndex(const std::string& combo, int index) override
    {
        Find<QComboBox>("index", combo);
        m_window.SetIndex(combo, index);
    }
    int Index(const std::string& combo) const override
    {
        Find<QComboBox>("index", combo);
        return m_window.Index(combo);
    }
    void SetText(const std::string& control, const std::string& text) override
    {
        // Writing text is allowed on a label as well as on a line edit. The label is looked up
        // directly, since Find would note a name that is a line edit and therefore quite valid.
        // Reading through Text accepts a line edit only.
        if (!m_window.findChild<QLabel*>(QString::fromStdString(control)))
            Find<QLineEdit>("text", control);
        m_window.SetText(control, text);
    }
    std::string Text(const std::string& control) const override
    {
        Find<QLineEdit>("text", control);
        return m_window.Text(control);
    }
    void SetDateTime(const std::string& control, TDateTime value) override
    {
        Find<QDateTimeEdit>("date", control);
        m_window.SetDateTime(control, value);
    }
    TDateTime DateTime(const std::string& control) const override
    {
        Find<QDateTimeEdit>("date", control);
        return m_window.DateTime(control);
    }
    void InsertAtCaret(const std::string& control, const std::string& text) override
    {
        Find<QLineEdit>("text", control);
        m_window.InsertAtCaret(control, text);
    }
    void Close() override { m_window.Close(); }

private:
    // Looks for a control by object name and class together, at any depth in the window. A control
    // with the right name but of another class gives null and is noted just like a missing one.
    template <class Widget>
    Widget* Find(const char* use, const std::string& name) const
    {
        auto* control = m_window.findChild<Widget*>(QString::fromStdString(name));
        if (!control)
            m_missing.insert(std::string(use) + " " + name);
        return control;
    }

    QtOptionsDialog& m_window;
    // Mutable because the const getters, such as Checked and Index, note names too.
    mutable std::set<std::string> m_missing;
};

class OptionsControlNamesTest : public ViewTest {
protected:
    TempDir m_dir;
};

TEST_F(OptionsControlNamesTest, EveryNameThePresenterUsesIsAControlOfItsWindow)
{
    struct Case {
        DataTool tool;
        int fileSystem;
        const char* compilationType;
    };
    // Tool, file system and compilation type vary so that names used on only some of the
    // presenter's paths come up as well.
    const Case cases[] = {
        {DataTool::Brasko, 2, ""},   {DataTool::Brasko, 0, ""},   {DataTool::Brasko, 1, "BOOT"},
        {DataTool::Tollinda, 2, ""}, {DataTool::Tollinda, 1, ""},
    };
    for (const Case& c : cases) {
        // Services, options, presenter and window are new for each case, but the settings path is
        // the same for all of them.
        FormFakes::Services fakes(m_dir.File("korvane.ini"));
        DataToolOptions options;
        options.dates = 2; // custom dates: OK reads the date and time pickers
        Tfrm_Options presenter(fakes.services, c.tool, options, c.fileSystem, c.compilationType, [] {});
        QtOptionsDialog window(nullptr, presenter, c.tool);
        NameCheckingView view(window);
        // Attached after the window is built, so that the presenter's calls from here on pass
        // through the checking view and not straight to the window.
        presenter.Attach(view);
        presenter.Shown();
        presenter.ChoiceChanged();
        for (const char* token : {"lbl_Time", "lbl_Day", "lbl_Month", "lbl_Year", "lbl_DiscNumber"})
            presenter.TokenClicked(token);
        presenter.BrowseClicked();
        presenter.DefaultClicked();
        presenter.OkClicked();
        // Not fatal, so the remaining cases still run; the failure prints the noted names with the
        // case they belong to.
        EXPECT_EQ(view.Missing(), std::set<std::string>{})
            << (c.tool == DataTool::Brasko ? "Brasko" : "Tollinda") << ", file system " << c.fileSystem << " "
            << c.compilationType;
    }
}

} // namespace
