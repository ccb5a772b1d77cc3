// Every main window of the suite in one table: the keys its commands carry,
// texts its controls must show, and the names of its presenter's text tables
// that are no object by design. Each program's window test builds its window
// and checks it against its row (WindowTextsCheck.h).
#pragma once

#include <map>
#include <string>
#include <vector>

struct WindowTextsRow {
    // Shortcut (portable text) to the object name of the action carrying it:
    // every key of the window.
    std::map<std::string, std::string> keys;
    // Object name (".Hint": its tool tip; empty: the window's caption) and
    // the text it shows.
    std::map<std::string, std::string> texts;
    // Prefixes of table names that find no object: texts the presenter
    // builds messages and headers from.
    std::vector<std::string> notObjects;
};

// The row of the window ("Brasko", "Velmora DVD", ...); a failure and an
// empty row for a window the table does not know.
const WindowTextsRow& WindowTextsOf(const std::string& window);
