#pragma once

#include "engine/api/dialogs/DialogView.h"

namespace RavIZA::Dialogs {

// The entry points of the window library (libKestromDialogs.so).
struct DialogViews {
    // True when a widgets application runs and this is its GUI thread.
    bool (*guiReady)();
    // Shows the presenter's window modally; returns when it has closed.
    void (*run)(DialogPresenter& dialog);
};

// The window library, loaded on first use and only into a process that
// already runs a Qt application; null when there is none, when it cannot
// be loaded, or when the caller is not on the GUI thread. A console host
// never loads Qt through it.
const DialogViews* AvailableDialogViews();

} // namespace RavIZA::Dialogs

// Names the window library exports.
#define KESTROM_DIALOGS_GUI_READY "KestromDialogs_GuiReady"
#define KESTROM_DIALOGS_RUN "KestromDialogs_Run"
