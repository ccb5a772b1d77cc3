/*
 * Keeps the track rows in burning order and works out the figures shown for them. The list's
 * commands work on the selected flag stored in each row, so a selection travels with its row
 * through moves, drops and sorts. Commands that reorder or remove rows end in Renumber, since the
 * display text contains the position. Append and Clear do not, so the caller renumbers after
 * adding rows or editing a performer or title.
 */
#include "tools/multimedia/selvaro/TrackList.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>

namespace Selvaro {

namespace {

// Two digits are a minimum: 7 gives "07" and 123 gives "123".
std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str());
}

} // namespace

// The position in the array is the column number, so a new text must not shift the ones before it.
std::array<std::string, 14> SubItems(const TrackRow& row)
{
    return {row.display,  row.lengthText, row.sourcePath, std::to_string(row.seconds),
            row.arranger, row.composer,   row.songwriter, row.performer,
            row.message,  row.title,      row.isrc,       std::to_string(row.pause),
            "16",         row.burnPath};
}

// 3725 seconds give "62:05"; a negative time gives "00:00".
std::string FormatPlayTime(int seconds)
{
    seconds = std::max(0, seconds);
    return TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60);
}

std::pair<std::int64_t, std::int64_t> FileStamp(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {-1, -1};
    // Seconds and nanoseconds are joined into one number, so two saves within the same second can
    // still be told apart.
    return {static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The display text, tags and file stamp stay at their initial values for the caller to fill in.
// The length text is made here once, so code that changes seconds later must renew it too.
TrackRow MakeTrackRow(const std::string& fileName, const std::string& path, int seconds, int pause)
{
    TrackRow row;
    row.fileName = fileName;
    row.lengthText = FormatPlayTime(seconds);
    row.sourcePath = path;
    row.seconds = seconds;
    row.pause = pause;
    row.burnPath = path;
    return row;
}

// On the 80-minute disc, 2400 seconds give 50 percent and 40 minutes free, while 4890 seconds give
// 100 percent and 1 minute required. An exactly full disc counts as not fitting, with 0 minutes.
DiscGauge MeasureDisc(const std::vector<TrackRow>& rows, int discIndex)
{
    DiscGauge gauge;
    for (const TrackRow& row : rows)
        gauge.totalSeconds += row.seconds + row.pause;
    // An index outside the table falls back to the nearest disc size.
    const int capacity = kDiscSeconds[std::clamp(discIndex, 0, 2)];
    const int free = capacity - gauge.totalSeconds;
    gauge.fits = free > 0;
    if (gauge.fits) {
        gauge.percent = static_cast<int>(static_cast<long long>(gauge.totalSeconds) * 100 / capacity);
        gauge.minutes = free / 60;
    } else {
        gauge.percent = 100;
        gauge.minutes = -free / 60;
    }
    return gauge;
}

void TrackList::Renumber()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        TrackRow& row = m_rows[i];
        const std::string label = row.performer.empty() ? row.title : row.performer + " - " + row.title;
        row.display = TwoDigits(static_cast<int>(i + 1));
        if (!label.empty())
            row.display += ". " + label;
    }
}

int TrackList::SelectedCount() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const TrackRow& r) { return r.selected; }));
}

int TrackList::SelectedSeconds() const
{
    int seconds = 0;
    for (const TrackRow& row : m_rows)
        if (row.selected)
            seconds += row.seconds;
    return seconds;
}

int TrackList::FirstSelected() const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selected)
            return static_cast<int>(i);
    return -1;
}

void TrackList::SelectAll(bool selected)
{
    for (TrackRow& row : m_rows)
        row.selected = selected;
}

void TrackList::MoveSelectedUp()
{
    if (m_rows.empty() || m_rows.front().selected)
        return;
    // Going forward keeps a block together: with B and C selected, A B C becomes B A C, then B C
    // A. Since the first row is unselected, a selected row only ever swaps with an unselected one.
    for (std::size_t i = 1; i < m_rows.size(); ++i)
        if (m_rows[i].selected)
            std::swap(m_rows[i], m_rows[i - 1]);
    Renumber();
}

void TrackList::MoveSelectedDown()
{
    if (m_rows.empty() || m_rows.back().selected)
        return;
    // Runs backwards for the same reason, starting at the last row but one. The check for an empty
    // list above also keeps size() - 1 from wrapping around.
    for (std::size_t i = m_rows.size() - 1; i-- > 0;)
        if (m_rows[i].selected)
            std::swap(m_rows[i], m_rows[i + 1]);
    Renumber();
}

// Splits the rows into selected and unselected ones, then puts the selected ones back as one
// block. With B and D selected in A B C D and target 2, C is the anchor and the result is A B D C.
void TrackList::DropSelectedAt(int target)
{
    std::vector<TrackRow> moved, kept;
    // The rows stay before the first unselected row at or after the target.
    std::size_t insertAt = 0;
    bool anchored = false;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!anchored && target >= 0 && static_cast<std::size_t>(target) <= i && !m_rows[i].selected) {
            // The position counts only the unselected rows so far, because the block is inserted
            // into that list.
            insertAt = kept.size();
            anchored = true;
        }
        (m_rows[i].selected ? moved : kept).push_back(std::move(m_rows[i]));
    }
    // Reached for a negative target, one past the end, or when only selected rows follow it.
    if (!anchored)
        insertAt = kept.size();
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(insertAt), std::make_move_iterator(moved.begin()),
                std::make_move_iterator(moved.end()));
    m_rows = std::move(kept);
    Renumber();
}

void TrackList::SortBy(SortColumn column)
{
    if (column == SortColumn::Track)
        return;
    m_descending = column == m_sortColumn ? !m_descending : false;
    m_sortColumn = column;
    auto compare = [column](const TrackRow& a, const TrackRow& b) {
        switch (column) {
        case SortColumn::Length: return a.seconds < b.seconds ? -1 : a.seconds > b.seconds ? 1 : 0;
        case SortColumn::Source: return CompareNoCase(a.sourcePath, b.sourcePath);
        // Title sorts by file name, not by the CD-Text title.
        default: return CompareNoCase(a.fileName, b.fileName);
        }
    };
    const bool descending = m_descending;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TrackRow& a, const TrackRow& b) {
        const int order = compare(a, b);
        // Testing the sign, rather than negating the ascending result, keeps equal rows in their
        // previous order in both directions and gives the sort a valid strict ordering.
        return descending ? order > 0 : order < 0;
    });
    Renumber();
}

int TrackList::RemoveSelected()
{
    const auto before = m_rows.size();
    std::erase_if(m_rows, [](const TrackRow& r) { return r.selected; });
    Renumber();
    return static_cast<int>(before - m_rows.size());
}

std::string TrackList::ClipboardText() const
{
    std::string text;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const TrackRow& row = m_rows[i];
        text += TwoDigits(static_cast<int>(i + 1)) + ". ";
        text += !row.arranger.empty() && !row.composer.empty() ? row.arranger + "-" + row.composer : row.fileName;
        text += "\n";
    }
    return text;
}

} // namespace Selvaro
