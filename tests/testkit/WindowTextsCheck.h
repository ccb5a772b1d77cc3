// Checks a main window against its row of the window-texts table: exactly
// the keys of the row, the row's texts on their objects, and an object for
// every name of the presenter's text tables.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "tests/testkit/WindowTextsTable.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace WindowTextsCheck {

using Table = std::map<std::string, std::string>;

inline std::map<std::string, std::string> KeysOf(const QWidget& window)
{
    std::map<std::string, std::string> byKey;
    for (QAction* action : window.findChildren<QAction*>())
        if (!action->shortcut().isEmpty())
            byKey[action->shortcut().toString(QKeySequence::PortableText).toStdString()] =
                action->objectName().toStdString();
    return byKey;
}

// The text on the object as the text tables set it (see ApplyTexts).
inline std::string TextOn(const QWidget& window, const std::string& target)
{
    if (target.empty())
        return window.windowTitle().toStdString();
    const std::size_t hint = target.find(".Hint");
    QObject* object = window.findChild<QObject*>(QString::fromStdString(target.substr(0, hint)));
    if (!object)
        return "<no object>";
    if (hint != std::string::npos) {
        auto* widget = qobject_cast<QWidget*>(object);
        return widget ? widget->toolTip().toStdString() : "<no widget>";
    }
    if (auto* menu = qobject_cast<QMenu*>(object))
        return menu->title().toStdString();
    if (auto* action = qobject_cast<QAction*>(object))
        return action->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->text().toStdString();
    return "<no text>";
}

// The names that found no object, less those the row expects.
inline void ExpectAllObjects(const WindowTextsRow& row, std::vector<std::string> missing)
{
    std::erase_if(missing, [&row](const std::string& name) {
        return std::any_of(row.notObjects.begin(), row.notObjects.end(),
                           [&name](const std::string& prefix) { return name.rfind(prefix, 0) == 0; });
    });
    EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
}

inline void ExpectKeysAndTexts(const WindowTextsRow& row, const QWidget& window)
{
    EXPECT_EQ(KeysOf(window), row.keys);
    for (const auto& [target, text] : row.texts)
        EXPECT_EQ(TextOn(window, target), text) << target;
}

} // namespace WindowTextsCheck

// A window that kept the names of its own tables that found no object.
inline void ExpectWindowTexts(const std::string& name, const QWidget& window, const std::vector<std::string>& unmatched)
{
    SCOPED_TRACE(name);
    const WindowTextsRow& row = WindowTextsOf(name);
    WindowTextsCheck::ExpectKeysAndTexts(row, window);
    WindowTextsCheck::ExpectAllObjects(row, unmatched);
}

// A window checked against the presenter's text tables, applied to it
// after its keys and texts are read.
inline void ExpectWindowTexts(const std::string& name, QWidget& window,
                              std::initializer_list<WindowTextsCheck::Table> tables)
{
    SCOPED_TRACE(name);
    const WindowTextsRow& row = WindowTextsOf(name);
    WindowTextsCheck::ExpectKeysAndTexts(row, window);
    std::vector<std::string> missing;
    for (const WindowTextsCheck::Table& table : tables) {
        const std::vector<std::string> names = Quorvex::ApplyTexts(window, table);
        missing.insert(missing.end(), names.begin(), names.end());
    }
    WindowTextsCheck::ExpectAllObjects(row, missing);
}
