// The window layouts of the engine's dialogs and settings pages: each
// control with its number, kind, caption and place in a grid. Captions with
// a key between "##" marks are put into the current language when the
// window opens.
#pragma once

#include <vector>

namespace KestromDialogsQt {

enum class ControlKind {
    Label,  // a caption without a number
    Static, // a text the dialog sets
    Button,
    Check,
    Combo,
    List,     // multi-selection list box
    Table,    // list view with columns, whole rows selected
    Progress, // 0..1030 unless the dialog sets a range
    Slider,
    Edit,
    Password,
    Spin,
    Sheet, // the place of the settings pages
};

struct ControlSpec {
    int id; // 0 for captions the dialog never addresses
    ControlKind kind;
    const char16_t* caption;
    int row;
    int column;
    int columnSpan = 1;
};

struct DialogTemplate {
    int number;
    const char16_t* tabTitle; // settings pages: the caption of their tab
    std::vector<ControlSpec> controls;
};

// The template of a number; null for an unknown one.
const DialogTemplate* FindTemplate(int number);

} // namespace KestromDialogsQt
