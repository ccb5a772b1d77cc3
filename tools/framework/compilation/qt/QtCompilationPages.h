// The central pages of a compilation tool's main window: the editor's page
// (0) and the run panel's (1). The panel's Cancel and Advance and the disc
// name the user types go to the presenter.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QMainWindow;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace Quorvex {

class CompilationToolForm;
class QtCompilationEditor;
class QtRunPanel;

struct CompilationPages {
    QStackedWidget* pages;
    QtCompilationEditor* editor;
    QtRunPanel* panel;
};

// belowEditor, where given, adds the tool's widgets under the editor on
// its page.
CompilationPages AddCompilationPages(QMainWindow& window, CompilationToolForm& presenter,
                                     const std::function<void(QWidget& page, QVBoxLayout& layout)>& belowEditor = {});

// Gives the editor's disc box's entries these names, in order, without
// telling its handlers.
void RenameDiscEntries(QtCompilationEditor& editor, const std::vector<std::string>& names);

} // namespace Quorvex
