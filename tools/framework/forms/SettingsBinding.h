// A tool's settings declared once: each row names the section, key, type,
// the value when the key is missing, the field of the tool's settings
// record and, where the options page shows it, the page's control. Loading,
// saving and the options page all go through the same rows.
#pragma once

#include <cstdlib>
#include <span>
#include <string>
#include <variant>

#include "tools/framework/SettingsFile.h"

namespace Quorvex {

// The options page's controls by name: check boxes, lists (by index) and
// text boxes.
class IOptionFields {
public:
    virtual ~IOptionFields() = default;
    virtual void SetChecked(const std::string& control, bool checked) = 0;
    virtual bool Checked(const std::string& control) const = 0;
    virtual void SetIndex(const std::string& combo, int index) = 0;
    virtual int Index(const std::string& combo) const = 0;
    virtual void SetText(const std::string& control, const std::string& text) = 0;
    virtual std::string Text(const std::string& control) const = 0;
};

template <class Record>
struct SettingKey {
    // The record's field: a switch ("0"/"1"), a number or a text.
    using Field = std::variant<bool Record::*, int Record::*, std::string Record::*>;

    const char* section;
    const char* key;
    Field field;
    // The value a missing key reads as, written as the file holds it.
    const char* missing = "";
    // The options page's control; none when the page does not show it. A
    // number on the page is a list's index unless numberAsText.
    const char* control = nullptr;
    bool numberAsText = false;
};

template <class Record>
void LoadSettings(const TSettingsFile& file, std::span<const SettingKey<Record>> table, Record& record)
{
    for (const SettingKey<Record>& row : table) {
        if (const auto* flag = std::get_if<bool Record::*>(&row.field))
            record.*(*flag) = file.ReadBool(row.section, row.key, std::string(row.missing) == "1");
        else if (const auto* number = std::get_if<int Record::*>(&row.field))
            record.*(*number) = file.ReadInteger(row.section, row.key, std::atoi(row.missing));
        else if (const auto* text = std::get_if<std::string Record::*>(&row.field))
            record.*(*text) = file.ReadString(row.section, row.key, row.missing);
    }
}

// Writes every row in the table's order; false when a value was refused.
template <class Record>
bool SaveSettings(TSettingsFile& file, std::span<const SettingKey<Record>> table, const Record& record)
{
    bool written = true;
    for (const SettingKey<Record>& row : table) {
        if (const auto* flag = std::get_if<bool Record::*>(&row.field))
            written &= file.WriteBool(row.section, row.key, record.*(*flag));
        else if (const auto* number = std::get_if<int Record::*>(&row.field))
            written &= file.WriteInteger(row.section, row.key, record.*(*number));
        else if (const auto* text = std::get_if<std::string Record::*>(&row.field))
            written &= file.WriteString(row.section, row.key, record.*(*text));
    }
    return written;
}

// The record's values on the page's controls.
template <class Record>
void ShowOnPage(IOptionFields& page, std::span<const SettingKey<Record>> table, const Record& record)
{
    for (const SettingKey<Record>& row : table) {
        if (!row.control)
            continue;
        if (const auto* flag = std::get_if<bool Record::*>(&row.field))
            page.SetChecked(row.control, record.*(*flag));
        else if (const auto* number = std::get_if<int Record::*>(&row.field))
            row.numberAsText ? page.SetText(row.control, std::to_string(record.*(*number)))
                             : page.SetIndex(row.control, record.*(*number));
        else if (const auto* text = std::get_if<std::string Record::*>(&row.field))
            page.SetText(row.control, record.*(*text));
    }
}

// The page's controls into the record. A number box that holds no number
// keeps the record's value; the caller checks the boxes before.
template <class Record>
void ReadFromPage(const IOptionFields& page, std::span<const SettingKey<Record>> table, Record& record)
{
    for (const SettingKey<Record>& row : table) {
        if (!row.control)
            continue;
        if (const auto* flag = std::get_if<bool Record::*>(&row.field)) {
            record.*(*flag) = page.Checked(row.control);
        } else if (const auto* number = std::get_if<int Record::*>(&row.field)) {
            if (!row.numberAsText) {
                record.*(*number) = page.Index(row.control);
                continue;
            }
            const std::string value = page.Text(row.control);
            char* end = nullptr;
            const long parsed = std::strtol(value.c_str(), &end, 10);
            if (!value.empty() && end && *end == '\0')
                record.*(*number) = static_cast<int>(parsed);
        } else if (const auto* text = std::get_if<std::string Record::*>(&row.field)) {
            record.*(*text) = page.Text(row.control);
        }
    }
}

} // namespace Quorvex
