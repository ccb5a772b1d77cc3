/*
 * Builds the expected rows once, at static initialization, and hands them out by reference. Two
 * shared key sets are merged by a small helper into a third, and the rows either take such a set
 * whole, extend one, or spell their keys out. These constants are defined in the order they use
 * one another, which is also the order they are initialized in, so a new shared set belongs above
 * its first use. The lookup must not run from a static initializer elsewhere, as the table may not
 * be built by then.
 */
#include "tests/testkit/WindowTextsTable.h"

#include <gtest/gtest.h>

namespace {

using Keys = std::map<std::string, std::string>;

// Takes the first map by value, so the shared set passed in stays as it is and the merged copy is
// returned.
Keys With(Keys keys, const Keys& more)
{
    // Inserting into a map leaves keys already present alone: were "F5" in both maps, the first
    // map's object name would stay. A row can therefore add keys to a shared set but not rebind
    // one; a window with another action on such a key has to list its keys itself.
    keys.insert(more.begin(), more.end());
    return keys;
}

// The editor's commands of the compilation tools.
const Keys kEditorKeys = {{"Ctrl+N", "New1"},       {"Ctrl+O", "Open1"},
                          {"Ctrl+S", "Save1"},      {"F10", "Options1"},
                          {"Ctrl+D", "AddFiles2"},  {"Ctrl+V", "Paste1"},
                          {"Ctrl+A", "SelectAll1"}, {"Ins", "NewFolder1"},
                          {"F2", "Rename1"},        {"F4", "Properties1"},
                          {"Del", "Remove1"},       {"Ctrl+B", "Burn1"},
                          {"F1", "Help2"},          {"Alt+Backspace", "ReturntoWelcomeScreen1"}};
// The drive commands of the tools that burn.
const Keys kBurnerKeys = {{"F5", "Lorvico1"}, {"Ctrl+E", "EjectDisc1"}, {"Ctrl+Del", "Ustavel1"}};
// The two sets share no key, so nothing is dropped here: 14 editor keys and 3 drive keys make 17.
const Keys kDataToolKeys = With(kEditorKeys, kBurnerKeys);

// Each row is keys, then texts, then exempt prefixes. The keys are compared whole, so a shortcut
// missing from a row fails the test just as a wrong one does. The texts are a selection: an empty
// second part checks none. An empty third part exempts nothing, so every name of the presenter's
// tables must then find an object.
const std::map<std::string, WindowTextsRow> kWindows = {
    {"Brasko", {kDataToolKeys, {}, {"str_", "lw_Files.Column"}}},
    // The spanning tool has no shut-down box of its own.
    {"Tollinda",
     {kDataToolKeys, {{"btn_Check.Hint", "Check files before burn"}}, {"str_", "lw_Files.Column", "lbl_Shutdown"}}},
    {"Quentil",
     {kEditorKeys,
      {{"btn_Burn", "Make"},
       {"lbl_DiscProgress", "Image progress:"},
       {"AddFiles2", "Add Files"},
       {"AddFiles1", "Add files..."}},
      {}}},
    {"Draviko",
     {With(kBurnerKeys,
           {{"Ctrl+B", "Burn1"}, {"F10", "Options1"}, {"Alt+Backspace", "ReturntoWelcomeScreen1"}, {"F1", "Help2"}}),
      {{"btn_Erase.Hint", "Erase disc (Ctrl+Del)"}, {"ReturntoWelcomeScreen1", "Return to welcome screen"}},
      {}}},
    {"Pellova",
     {With(kBurnerKeys,
           {{"Ctrl+B", "Copy1"}, {"F10", "Options1"}, {"Alt+Backspace", "ReturntoWelcomeScreen1"}, {"F1", "Help2"}}),
      {},
      {}}},
    {"Ustavel",
     {{{"Alt+Backspace", "ReturntoWelcomeScreen1"},
       {"F1", "Help2"},
       {"Ctrl+E", "EjectDisc1"},
       {"Ctrl+Del", "Ustavel1"}},
      {},
      {}}},
    {"Lorvico",
     {{{"Alt+Backspace", "ReturntoWelcomeScreen1"},
       {"F1", "Help2"},
       {"F5", "Refresh1"},
       {"Ctrl+B", "Burn1"},
       {"Ctrl+E", "EjectDisc1"},
       {"Ctrl+Del", "Ustavel1"}},
      {},
      {}}},
    {"Nimbrel",
     {With(kBurnerKeys, {{"Alt+Backspace", "ReturntoWelcomeScreen1"}, {"F1", "Help2"}, {"F9", "Verify1"}}), {}, {}}},
    {"Halvetra",
     {{{"Ctrl+B", "Extract1"},
       {"Ctrl+A", "SelectAll1"},
       {"F4", "Properties2"},
       {"F5", "Lorvico1"},
       {"Ctrl+E", "EjectDisc1"},
       {"Alt+Backspace", "ReturntoWelcomeScreen1"},
       {"F1", "Help2"}},
      {{"Extract1", "Extract..."},
       {"btn_Extract.Hint", "Extract selected (Ctrl+B)"},
       {"btn_Info.Hint", "Disc information (F5)"}},
      {}}},
    {"Orlinda",
     {{{"Ctrl+O", "Open1"},
       {"Ctrl+B", "ExtractSelected1"},
       {"Ctrl+A", "SelectAll1"},
       {"F4", "Properties1"},
       {"F1", "Help2"},
       {"Alt+Backspace", "ReturntoWelcomeScreen1"}},
      {},
      {}}},
    {"Fennicor",
     {With(kBurnerKeys,
           {{"Ctrl+B", "Burn1"}, {"F10", "Options1"}, {"Alt+Backspace", "ReturntoWelcomeScreen1"}, {"F1", "Help2"}}),
      {{"btn_Browse", "Browse"}, {"Lorvico1", "Disc Information"}, {"EjectDisc1", "Eject Disc"}},
      {}}},
    {"Selvaro",
     {With(kBurnerKeys, {{"Alt+Backspace", "ReturntoWelcomeScreen1"},
                         {"Ctrl+A", "SelectAll1"},
                         {"Ctrl+B", "BurnCompilation1"},
                         {"Ctrl+C", "Copytracklisttoclipboard1"},
                         {"Ctrl+D", "AddTracks1"},
                         {"Ctrl+Down", "TrackDown1"},
                         {"Ctrl+N", "NewCompilation1"},
                         {"Ctrl+O", "OpenPlaylist1"},
                         {"Ctrl+S", "SavePlaylist1"},
                         {"Ctrl+Up", "TrackUp1"},
                         {"Ctrl+V", "Paste1"},
                         {"Del", "Remove1"},
                         {"F1", "Help2"},
                         {"F10", "Options1"},
                         {"F2", "CDText1"},
                         {"F4", "Properties1"},
                         {"F8", "Stop1"},
                         {"F9", "Play1"}}),
      {},
      {}}},
    {"Velmora MP3", {kDataToolKeys, {}, {}}},
    {"Velmora DVD", {kDataToolKeys, {}, {}}},
    {"Ruskelt",
     {{{"Alt+Backspace", "ReturntoWelcomeScreen1"},
       {"Ctrl+A", "SelectAll2"},
       {"Ctrl+B", "Extract1"},
       {"Ctrl+E", "EjectDisc1"},
       {"Ctrl+S", "SaveCuE1"},
       {"F1", "Help2"},
       {"F10", "Options1"},
       {"F5", "Lorvico1"}},
      {},
      {}}},
    {"Zephrane",
     {{{"Alt+Backspace", "ReturntoWelcomeScreen1"},
       {"Ctrl+B", "Burn1"},
       {"Ctrl+Del", "Ustavel1"},
       {"Ctrl+E", "EjectDisc1"},
       {"F1", "Help2"}},
      {{"", "Zephrane - Korvane"}},
      {}}},
    {"Launcher",
     {{{"F1", "Help2"}}, {{"lbl_Orlinda1.Hint", "Extract files from ISO image."}, {"lbl_BDMVAVCHD1", "BDMV"}}, {}}},
};

} // namespace

const WindowTextsRow& WindowTextsOf(const std::string& window)
{
    // Static because the function returns a reference, which must outlive the call.
    static const WindowTextsRow unknown;
    const auto row = kWindows.find(window);
    if (row != kWindows.end())
        return row->second;
    // This failure does not end the test: the caller goes on with the empty row, so a window that
    // has shortcuts also fails the key comparison.
    ADD_FAILURE() << "no window-texts row for " << window;
    return unknown;
}
