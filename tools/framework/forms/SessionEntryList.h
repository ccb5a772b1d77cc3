// The entries of one folder of a disc or an image as a browser list shows
// them: caption, icon and seven text columns (size text, type, date text,
// plain size, origin, path inside the session, kind flag), with the two-pass
// sort by column and folders first, the ".." entry, and the totals texts of
// the folder and of the selection.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/framework/QuorvexTypes.h"

namespace Quorvex {

// The user's separators for "#,0" and "#,0.##".
struct NumberFormat {
    std::string thousands = ",";
    std::string decimal = ".";
};

// "#,0": grouped thousands, rounded to an integer.
std::string GroupedNumber(double value, const NumberFormat& format = {});
// "#,0.##": grouped thousands, up to two decimals.
std::string GroupedDecimal(double value, const NumberFormat& format = {});

struct SizeUnits {
    std::string bytes = "bytes", kb = "KB", mb = "MB", gb = "GB";
};

// Bytes below 1 KiB, whole KB below 1 MiB, MB and GB with up to two
// decimals; the unit word after a blank.
std::string SizeText(std::int64_t bytes, const SizeUnits& units, const NumberFormat& format = {});

// Session: a recorded session of a disc in its overview.
enum class EntryIcon : std::uint8_t { Folder, File, Track, Session };

enum EntryColumn : std::uint8_t {
    ecSizeText = 0,
    ecType = 1,
    ecDate = 2,
    ecSize = 3,
    ecOrigin = 4,
    ecPath = 5,
    ecKind = 6,
};

struct SessionEntry {
    std::string caption;
    EntryIcon icon = EntryIcon::File;
    std::array<std::string, 7> columns;
    // The date shown in column 2, for sorting; 0 when it is not known.
    TDateTime date = 0;
    // A track's number on the disc; it stays with the entry when the list is
    // sorted.
    int track = 0;
    bool selected = false;

    // Folders and the ".." entry carry the kind flag "0".
    bool IsFolder() const { return columns[ecKind] == "0"; }
    bool IsUpEntry() const { return caption == ".."; }
    std::int64_t Size() const;
};

// The ".." entry: a folder of size 0 with no path.
SessionEntry UpEntry();

enum class SortKey : std::uint8_t { Name = 0, Size = 1, Type = 2, Modified = 3 };

class SessionEntryList {
public:
    std::vector<SessionEntry>& Entries() { return m_entries; }
    const std::vector<SessionEntry>& Entries() const { return m_entries; }
    void Clear();

    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_sortDescending; }
    // By the sort column and direction, then folders before files, keeping
    // the column order within each kind.
    void Sort();
    // A column header was clicked: drops a ".." entry, toggles or resets the
    // direction, sorts, and puts ".." back on top when not at the root.
    void ColumnClicked(int column, bool atRoot);

    // Selection and its totals. Select keeps the counts of selected sizes,
    // files and folders.
    void Select(std::size_t index, bool selected);
    void SelectAll();
    void ClearSelection();
    int SelectedCount() const;
    std::int64_t SelectedSize() const { return m_selectedSize; }
    int SelectedFiles() const { return m_selectedFiles; }
    int SelectedFolders() const { return m_selectedFolders; }

private:
    std::vector<SessionEntry> m_entries;
    int m_sortColumn = 0;
    bool m_sortDescending = false;
    std::int64_t m_selectedSize = 0;
    int m_selectedFiles = 0, m_selectedFolders = 0;
};

// The texts a browser shows below its list.
struct TotalsWords {
    std::string totalSize = "Total size:";
    std::string files = "Files:", folders = "Folders:", selected = "Selected:";
    SizeUnits units;
    NumberFormat format;
};

// "Total size: S (Files: F, Folders: D) ", the parts of a count of zero
// left out; empty when both counts are zero.
std::string FolderTotalsText(std::int64_t bytes, int files, int folders, const TotalsWords& words);
// "Selected: S (Files: F, Folders: D) " for the list's selection.
std::string SelectionText(const SessionEntryList& list, const TotalsWords& words);

// A date of the wrapper as the list's short date and time text.
std::string ShortDateTimeText(TDateTime value);

} // namespace Quorvex
