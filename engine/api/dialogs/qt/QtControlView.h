/*
 * Declares the widget that holds one template's controls, and a thin adapter that offers such a
 * widget to a presenter as a dialog view. QtControlView does the work on the Qt side and reports
 * user actions through its Handlers. QtPageView forwards calls about controls to one QtControlView
 * and calls for messages, questions, nested dialogs and the busy cursor to the window's view. The
 * same control number can thus exist on several pages, since each page looks it up in its own map.
 */
#pragma once

#include <QWidget>

#include <functional>
#include <map>

#include "engine/api/dialogs/DialogView.h"
#include "engine/api/dialogs/qt/QtDialogTemplates.h"

class QGridLayout;
class QTabWidget;

namespace KestromDialogsQt {

// The controls of one template, addressed by number. A dialog window and
// each settings page is one; the window adds the boxes and nested dialogs.
class QtControlView : public QWidget {
public:
    // Handlers: a click and a new selection of a control, and a combo box
    // about to drop down.
    struct Handlers {
        // Required, as is selectionChanged: both are called without a test for an empty function.
        std::function<void(int)> clicked;
        std::function<void(int)> selectionChanged;
        // Optional; an empty function is skipped when a combo box opens.
        std::function<void(int)> droppedDown;
    };

    // The layout need not outlive the call, as far as this view goes, but whatever the handlers
    // capture must live as long as the view.
    QtControlView(const DialogTemplate& layout, Handlers handlers, QWidget* parent = nullptr);

    // Every caption through the caption rule.
    void Localize(const std::function<std::u16string(const std::u16string&)>& localized);

    // Gives a plain pointer to a child widget that the view owns. An unknown number gives null and
    // logs a warning, so this is not meant for probing.
    QWidget* Control(int id) const;
    // Null when the template has no sheet control; the window takes that as a dialog without
    // settings pages.
    QTabWidget* Sheet() const { return m_sheet; }

    void SetText(int id, const std::u16string& text);
    std::u16string Text(int id);
    void SetChecked(int id, bool checked);
    bool Checked(int id);
    void SetEnabled(int id, bool enabled);
    bool Enabled(int id);
    void SetVisible(int id, bool visible);
    void SetItems(int id, const std::vector<std::u16string>& items);
    // The index counts entries of a combo box or rows of a table, from 0. Selected returns -1 when
    // nothing is chosen.
    void Select(int id, int index);
    int Selected(int id);
    void SelectRows(int id, const std::vector<int>& rows);
    std::vector<int> SelectedRows(int id);
    void SetColumns(int id, const std::vector<std::pair<std::u16string, int>>& columns);
    void SetRows(int id, const std::vector<std::vector<std::u16string>>& rows);
    void SetRange(int id, int low, int high);
    void SetValue(int id, int value);
    int Value(int id);

private:
    void Add(const ControlSpec& spec, QGridLayout& grid);

    // The connected lambdas call these through this on each signal, so they are kept for the
    // view's whole life.
    Handlers m_handlers;
    int m_template;
    // Numbered controls only. The widgets belong to Qt's parent chain, so the pointers are never
    // deleted through this map.
    std::map<int, QWidget*> m_controls;
    QTabWidget* m_sheet = nullptr;
    // Programmatic changes raise no selection events.
    bool m_quiet = false;
};

// A page of the settings sheet as the presenter sees it: its controls; the
// window-wide requests go to the dialog window.
class QtPageView final : public RavIZA::Dialogs::IDialogView {
public:
    // Keeps references to both and owns neither, so the page's controls and the window must
    // outlive this adapter.
    QtPageView(QtControlView& controls, RavIZA::Dialogs::IDialogView& window) : m_controls(controls), m_window(window)
    {
    }

    // A page has no title bar of its own, so the caption is dropped instead of renaming the
    // window.
    void SetCaption(const std::u16string&) override {}
    void SetText(int id, const std::u16string& text) override { m_controls.SetText(id, text); }
    std::u16string Text(int id) override { return m_controls.Text(id); }
    void SetChecked(int id, bool checked) override { m_controls.SetChecked(id, checked); }
    bool Checked(int id) override { return m_controls.Checked(id); }
    void SetEnabled(int id, bool enabled) override { m_controls.SetEnabled(id, enabled); }
    bool Enabled(int id) override { return m_controls.Enabled(id); }
    void SetVisible(int id, bool visible) override { m_controls.SetVisible(id, visible); }
    void SetItems(int id, const std::vector<std::u16string>& items) override { m_controls.SetItems(id, items); }
    void Select(int id, int index) override { m_controls.Select(id, index); }
    int Selected(int id) override { return m_controls.Selected(id); }
    void SelectRows(int id, const std::vector<int>& rows) override { m_controls.SelectRows(id, rows); }
    std::vector<int> SelectedRows(int id) override { return m_controls.SelectedRows(id); }
    void SetColumns(int id, const std::vector<std::pair<std::u16string, int>>& columns) override
    {
        m_controls.SetColumns(id, columns);
    }
    void SetRows(int id, const std::vector<std::vector<std::u16string>>& rows) override
    {
        m_controls.SetRows(id, rows);
    }
    void SetRange(int id, int low, int high) override { m_controls.SetRange(id, low, high); }
    void SetValue(int id, int value) override { m_controls.SetValue(id, value); }
    int Value(int id) override { return m_controls.Value(id); }
    void ShowMessage(const std::u16string& text, const std::u16string& title) override
    {
        m_window.ShowMessage(text, title);
    }
    bool AskYesNo(const std::u16string& text) override { return m_window.AskYesNo(text); }
    bool AskOkCancel(const std::u16string& text) override { return m_window.AskOkCancel(text); }
    std::optional<std::u16string> AskSaveFile(const std::u16string& filter) override
    {
        return m_window.AskSaveFile(filter);
    }
    // The nested dialog gets the window as its parent, not the page.
    int RunNested(RavIZA::Dialogs::DialogPresenter& dialog) override { return m_window.RunNested(dialog); }
    void SetBusyCursor(bool busy) override { m_window.SetBusyCursor(busy); }
    // Pages do not contain further pages, so this gives null, and the two calls below do nothing:
    // through this view a page can neither show or hide the sheet nor close the window.
    IDialogView* Page(int) override { return nullptr; }
    void ShowPages(bool) override {}
    void Close(int) override {}

private:
    QtControlView& m_controls;
    RavIZA::Dialogs::IDialogView& m_window;
};

} // namespace KestromDialogsQt
