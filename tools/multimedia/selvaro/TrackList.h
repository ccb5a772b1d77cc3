// The audio CD tool's compilation: one row per track in burning order,
// with its play time, CD-Text, ISRC and pause, and what the list's
// commands do to the rows (numbering, moving, dragging, sorting,
// removing, the clipboard text) and the disc-time gauge's figures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Selvaro {

struct TrackRow {
    std::string fileName;   // the file's name as added (before any shortening)
    std::string display;    // "03", or "03. Artist - Song"; made by Renumber
    std::string lengthText; // "mm:ss"
    std::string sourcePath;
    int seconds = 0;
    std::string arranger, composer, songwriter, performer, message, title, isrc;
    int pause = 0;
    std::string burnPath; // handed to the engine when burning
    bool selected = false;
    // The file as it was measured, to tell a file changed since.
    std::int64_t measuredSize = -1, measuredTime = -1;
};

// The file's size and modification time now; -1 each when it is gone.
std::pair<std::int64_t, std::int64_t> FileStamp(const std::string& path);

// The row's fourteen texts in column order, for hidden columns and copies.
std::array<std::string, 14> SubItems(const TrackRow& row);

// Whole minutes and seconds, each at least two digits; minutes not capped.
std::string FormatPlayTime(int seconds);

// A new row for a measured file: length texts, burn path = source path.
TrackRow MakeTrackRow(const std::string& fileName, const std::string& path, int seconds, int pause);

// The disc sizes of the gauge, in seconds: 74, 80 and 90 minutes.
inline constexpr int kDiscSeconds[] = {4440, 4800, 5400};

struct DiscGauge {
    int totalSeconds = 0; // play time and pauses of every row
    int percent = 0;      // 100 when the tracks fill or exceed the disc
    bool fits = true;     // false: drawn red, the minutes are required
    int minutes = 0;      // available, or required when it does not fit
};

DiscGauge MeasureDisc(const std::vector<TrackRow>& rows, int discIndex);

enum class SortColumn : int { Title = 0, Track = 1, Length = 2, Source = 3 };

class TrackList {
public:
    std::vector<TrackRow>& Rows() { return m_rows; }
    const std::vector<TrackRow>& Rows() const { return m_rows; }
    bool Empty() const { return m_rows.empty(); }
    std::size_t Size() const { return m_rows.size(); }

    void Append(TrackRow row) { m_rows.push_back(std::move(row)); }
    void Clear() { m_rows.clear(); }

    // Display texts: the number "00", then ". " and performer " - " title
    // (or the title alone) when there is one.
    void Renumber();

    int SelectedCount() const;
    // Play time of the selected rows, pauses left out.
    int SelectedSeconds() const;
    // -1 when nothing is selected.
    int FirstSelected() const;
    void SelectAll(bool selected = true);

    // Each selected row one place up (down); the rows stay selected. Does
    // nothing when the first (last) row is selected.
    void MoveSelectedUp();
    void MoveSelectedDown();
    // The rows selected when dropped go, in list order, before the row at
    // target (after the last when target is outside the list).
    void DropSelectedAt(int target);
    // Clicking a column header: the same column again turns the direction
    // around, another sorts ascending; "Track" does nothing. The rows are
    // renumbered in their new order.
    void SortBy(SortColumn column);
    SortColumn SortedColumn() const { return m_sortColumn; }
    bool SortedDescending() const { return m_descending; }

    // Removes the selected rows; how many went.
    int RemoveSelected();

    // One line per row: "01. arranger-composer" when both are set, else
    // "01. file name"; one line each.
    std::string ClipboardText() const;

private:
    std::vector<TrackRow> m_rows;
    SortColumn m_sortColumn = SortColumn::Title;
    bool m_descending = false;
};

} // namespace Selvaro
