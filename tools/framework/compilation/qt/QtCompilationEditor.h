// The compilation editor's panel: the file list of one compilation folder,
// the disc name and path boxes, the toolbar and the size panel.
#pragma once

#include <QWidget>

#include "tools/framework/compilation/CompilationEditor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace Quorvex {

class QtFileList;

class QtCompilationEditor : public QWidget, public IEditorView {
public:
    QtCompilationEditor(QWidget* parent, CompilationEditor& presenter);

    void SetColumnCaptions(const std::vector<std::string>& captions) override;
    void SetRows(const std::vector<EditorRow>& rows) override;
    std::vector<int> Selection() const override;
    void Select(const std::vector<int>& rows, int focused) override;
    void SetPathItems(const std::vector<std::string>& items, int selected) override;
    void SetDiscName(const std::string& text) override;
    void SetSortArrow(int column, bool ascending) override;
    void SetSummary(const std::string& text) override;
    void SetRemoveEnabled(bool enabled) override;
    void SetPropertiesEnabled(bool enabled) override;
    void ShowNote(bool shown) override;
    void SetSizeDisplay(int percent, std::uint32_t color, const std::string& hint, const std::string& total,
                        const std::string& free) override;
    std::string TypeName(const std::string& fileName, bool folder) const override;
    void ShowMediumChoice(int discIndex, int fileSystemIndex, bool fileSystemEnabled) override;
    bool DiscNameFocused() const override;
    void PasteIntoDiscName() override;
    void SelectDiscNameText() override;
    std::vector<std::string> ClipboardFiles() const override;
    std::optional<std::uint32_t> ChooseColor(std::uint32_t current) override;

    // Texts of the toolbar hints and the note (from the window's table).
    void SetTexts(const std::map<std::string, std::string>& texts);

protected:
    // Clicks on the add-files note and on the size wheel.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CompilationEditor& m_presenter;
    QtFileList* m_list;
    QLineEdit* m_discName;
    QComboBox* m_path;
    QLabel* m_note;
    QProgressBar* m_wheel;
    QComboBox* m_disc;
    QComboBox* m_fileSystem;
    QLabel* m_total;
    QLabel* m_free;
    QLabel* m_current;
    QPushButton* m_remove;
    QPushButton* m_properties;
    bool m_filling = false;
};

} // namespace Quorvex
