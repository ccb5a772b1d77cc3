/*
 * Looks up, binds, runs and translates the rows of a command table. Rows are added first and may
 * get their handler later through Bind; Trigger then reaches a command by name. Lookups walk the
 * rows in order, so with duplicate names the first row answers.
 */
#include "tools/framework/forms/ToolActions.h"

namespace Quorvex {

std::string TextKey::Translated(const FormServices& services) const
{
    return services.Translate(section, key, defaultText) + suffix;
}

// Replaces a handler the row already has; an empty one turns the command off.
bool ActionTable::Bind(const std::string& name, std::function<void()> handler)
{
    for (ToolAction& action : m_actions)
        if (action.name == name) {
            action.handler = std::move(handler);
            return true;
        }
    return false;
}

// The pointer leads into the table's vector, so adding another action can invalidate it. The same
// holds for Row.
const ToolAction* ActionTable::Find(const std::string& name) const
{
    for (const ToolAction& action : m_actions)
        if (action.name == name)
            return &action;
    return nullptr;
}

ToolAction* ActionTable::Row(const std::string& name)
{
    for (ToolAction& action : m_actions)
        if (action.name == name)
            return &action;
    return nullptr;
}

bool ActionTable::Trigger(const std::string& name) const
{
    const ToolAction* action = Find(name);
    if (!action || !action->handler)
        return false;
    action->handler();
    return true;
}

// Menus, commands and buttons share one map, so a repeated name keeps the text written last. A
// command without a button adds just its own entry.
std::map<std::string, std::string> ActionTable::Texts(const FormServices& services) const
{
    std::map<std::string, std::string> texts;
    for (const ToolMenu& menu : m_menus)
        texts[menu.name] = menu.text.Translated(services);
    for (const ToolAction& action : m_actions) {
        texts[action.name] = action.text.Translated(services);
        if (action.button.empty())
            continue;
        texts[action.button] = action.text.Translated(services);
        texts[action.button + ".Hint"] = action.hint.Translated(services);
    }
    return texts;
}

IconSet IconSetOf(int iconsKey)
{
    switch (iconsKey) {
    case 1: return IconSet::Classic;
    case 2: return IconSet::Alternative;
    default: return IconSet::Standard;
    }
}

} // namespace Quorvex
