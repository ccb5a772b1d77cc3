/*
 * Keeps the rows of one browsed folder sorted and their selection counted, and words the sizes,
 * dates and totals shown with them. Sorting and totals read the size back out of its text column
 * through SessionEntry::Size, so that column has to hold bare digits. The selection totals are
 * running sums kept by Select, so a row's selected flag should be changed through the list, not on
 * the entry. Sort treats ".." like any other folder row; ColumnClicked therefore takes it off
 * before sorting and puts it back after.
 */
#include "tools/framework/forms/SessionEntryList.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string_view>

#include "tools/framework/forms/ItemDialogs.h"

namespace Quorvex {

namespace {

std::string Grouped(std::uint64_t whole, const std::string& thousands)
{
    std::string digits = std::to_string(whole);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += thousands;
        out += digits[i];
    }
    return out;
}

// Case is ignored, so captions that differ only in case tie and the stable sort leaves them in
// their present order.
int CompareText(const std::string& a, const std::string& b)
{
    const std::string la = LowerCased(a), lb = LowerCased(b);
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

template <class T>
int CompareValues(T a, T b)
{
    // Compared, not subtracted: the difference of two 64-bit sizes may not fit the int result.
    return a < b ? -1 : (a > b ? 1 : 0);
}

TDateTime DateKey(const SessionEntry& e)
{
    // A date column of "-" counts as unknown even when the date field holds a value.
    return e.columns[ecDate] == "-" || e.date <= 0 ? 0 : e.date;
}

int CompareByColumn(const SessionEntry& a, const SessionEntry& b, int column)
{
    switch (column) {
    case 0: return CompareText(a.caption, b.caption);
    case 1: return CompareValues(a.Size(), b.Size());
    case 2: return CompareText(a.columns[ecType], b.columns[ecType]);
    case 3:
        // Only files have dates worth ordering; an unknown date sorts as the
        // earliest, so the order stays a strict one.
        if (a.IsFolder() || b.IsFolder())
            return 0;
        return CompareValues(DateKey(a), DateKey(b));
    default: return 0;
    }
}

} // namespace

std::string GroupedNumber(double value, const NumberFormat& format)
{
    // Rounded before the sign is taken, so -0.4 gives "0" and not "-0".
    const double rounded = std::round(value);
    const std::string sign = rounded < 0 ? "-" : "";
    return sign + Grouped(static_cast<std::uint64_t>(std::fabs(rounded)), format.thousands);
}

std::string GroupedDecimal(double value, const NumberFormat& format)
{
    // Working in whole hundredths lets a carry reach the integer part: 7.999 becomes 800, then 8
    // and no cents, written "8". 1.05 becomes 105, written "1.05"; 1.5 becomes 150, and its last
    // zero is dropped.
    const double hundredths = std::round(std::fabs(value) * 100.0);
    const auto whole = static_cast<std::uint64_t>(hundredths / 100.0);
    const auto cents = static_cast<unsigned>(hundredths - static_cast<double>(whole) * 100.0);
    std::string text = (value < 0 && hundredths > 0 ? "-" : "") + Grouped(whole, format.thousands);
    if (cents != 0) {
        text += format.decimal + std::to_string(cents / 10);
        if (cents % 10 != 0)
            text += std::to_string(cents % 10);
    }
    return text;
}

std::string SizeText(std::int64_t bytes, const SizeUnits& units, const NumberFormat& format)
{
    const auto n = static_cast<double>(bytes);
    // The unit is chosen from the exact byte count before rounding, so 1048575 still reads "1,024
    // KB".
    if (bytes < 1024)
        return GroupedNumber(n, format) + " " + units.bytes;
    if (bytes < 1048576)
        return GroupedNumber(n / 1024, format) + " " + units.kb;
    if (bytes < 1073741824)
        return GroupedDecimal(n / 1024 / 1024, format) + " " + units.mb;
    return GroupedDecimal(n / 1024 / 1024 / 1024, format) + " " + units.gb;
}

std::int64_t SessionEntry::Size() const
{
    // std::stoll throws on an empty or non-numeric column; such a row counts as 0 bytes. It also
    // stops at the first non-digit, so a grouped "1,234" would read as 1.
    try {
        return std::stoll(columns[ecSize]);
    } catch (...) {
        return 0;
    }
}

SessionEntry UpEntry()
{
    SessionEntry up;
    up.caption = "..";
    up.icon = EntryIcon::Folder;
    up.columns = {"", "", "", "0", "", "", "0"};
    return up;
}

void SessionEntryList::Clear()
{
    // The sort column and direction are kept, so the next folder is sorted the same way.
    m_entries.clear();
    m_selectedSize = 0;
    m_selectedFiles = m_selectedFolders = 0;
}

// One stable pass ordering by kind, then by the column: the same list as
// sorting by the column and then moving folders first.
void SessionEntryList::Sort()
{
    const int column = m_sortColumn;
    const bool descending = m_sortDescending;
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const SessionEntry& a, const SessionEntry& b) {
        // The kind is taken from the icon, so tracks and sessions are grouped with the files.
        // Folders come first in both directions.
        const bool folderA = a.icon == EntryIcon::Folder, folderB = b.icon == EntryIcon::Folder;
        if (folderA != folderB)
            return folderA;
        const int result = CompareByColumn(a, b, column);
        // Equal rows must give false both ways, as std::stable_sort requires a strict order.
        // Negating the ascending test for descending would break that.
        return descending ? result > 0 : result < 0;
    });
}

void SessionEntryList::ColumnClicked(int column, bool atRoot)
{
    // Left in, ".." would be sorted among the folders and could end up below them.
    if (!m_entries.empty() && m_entries.front().IsUpEntry())
        m_entries.erase(m_entries.begin());
    // A second click on the same column flips the direction; another column starts ascending.
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    Sort();
    if (!atRoot)
        m_entries.insert(m_entries.begin(), UpEntry());
}

void SessionEntryList::Select(std::size_t index, bool selected)
{
    // Skipping a row already in the wanted state keeps it from being added to or taken off the
    // totals twice.
    if (index >= m_entries.size() || m_entries[index].selected == selected)
        return;
    SessionEntry& entry = m_entries[index];
    entry.selected = selected;
    const int step = selected ? 1 : -1;
    m_selectedSize += step * entry.Size();
    (entry.IsFolder() ? m_selectedFolders : m_selectedFiles) += step;
    // With the last row deselected the totals go back to exactly zero, even if a size column
    // changed while its row was selected.
    if (SelectedCount() == 0)
        ClearSelection();
}

void SessionEntryList::SelectAll()
{
    // Going through Select counts only the rows that were not selected yet.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        Select(i, true);
}

void SessionEntryList::ClearSelection()
{
    for (SessionEntry& entry : m_entries)
        entry.selected = false;
    m_selectedSize = 0;
    m_selectedFiles = m_selectedFolders = 0;
}

int SessionEntryList::SelectedCount() const
{
    return static_cast<int>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const SessionEntry& e) { return e.selected; }));
}

std::string FolderTotalsText(std::int64_t bytes, int files, int folders, const TotalsWords& words)
{
    if (files == 0 && folders == 0)
        return {};
    std::string text = words.totalSize + " " + SizeText(bytes, words.units, words.format) + " (";
    if (files != 0)
        text += words.files + " " + GroupedNumber(files, words.format);
    if (files != 0 && folders != 0)
        text += ", ";
    if (folders != 0)
        text += words.folders + " " + GroupedNumber(folders, words.format);
    return text + ") ";
}

std::string SelectionText(const SessionEntryList& list, const TotalsWords& words)
{
    const int files = list.SelectedFiles(), folders = list.SelectedFolders();
    std::string text = words.selected + " " + SizeText(list.SelectedSize(), words.units, words.format) + " (";
    if (files != 0)
        text += words.files + " " + std::to_string(files);
    if (files != 0 && folders != 0)
        text += ", ";
    // The folder part is also written when both counts are zero, so an empty selection reads
    // "Selected: 0 bytes (Folders: 0) " with the default words.
    if (files == 0 || folders != 0)
        text += words.folders + " " + std::to_string(folders);
    return text + ") ";
}

std::string ShortDateTimeText(TDateTime value)
{
    // Days since 30 December 1899 on the local wall clock: broken down as
    // if UTC, so no zone moves it a second time.
    constexpr double kUnixEpochDay = 25569.0;
    // 25570.5 is 1.5 days past the epoch, 129600 seconds, and reads "1970-01-02 12:00". Rounding
    // matters because a fraction just short of a full minute would otherwise show the minute
    // before.
    const auto seconds = static_cast<std::time_t>(std::llround((value - kUnixEpochDay) * 86400.0));
    std::tm parts{};
    // The same "-" that DateKey reads as an unknown date.
    if (!gmtime_r(&seconds, &parts))
        return "-";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

} // namespace Quorvex
