/*
 * Turns the text of a mountinfo table into entries and picks out the mount points that belong to
 * one device. ParseMountInfo cuts the text into lines, Fields cuts each line at spaces, and
 * Unescape then decodes the path fields; MountPointsOf filters the finished list. Splitting has to
 * come before unescaping, because a decoded space in a path would be taken for a separator.
 * Nothing is kept between calls.
 */
#include "platform/linux/MountTable.h"

namespace Platform {

namespace {

// mountinfo writes space, tab, newline and backslash as \ooo.
std::string Unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash; a shorter tail is copied as it stands. The
        // first digit stops at 3 so the value fits a byte: \040 gives 0*64 + 4*8 + 0 = 32, a
        // space.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// The views point into `line`, so they hold only as long as the caller's text does. Runs of spaces
// give no empty fields.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> mounts;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack a newline. Without the npos case, end + 1 would wrap to 0 and the
        // loop would never finish.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        // id parent major:minor root mount-point options [optional...] - type source super-options
        const auto fields = Fields(line);
        if (fields.size() < 6)
            continue;
        // The number of optional fields varies, so the source is found relative to the dash.
        // Without a dash the search stops at the end and the source stays empty.
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-")
            ++dash;
        MountEntry entry;
        entry.deviceId = std::string(fields[2]);
        entry.mountPoint = Unescape(fields[4]);
        if (dash + 2 < fields.size())
            entry.source = Unescape(fields[dash + 2]);
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

std::vector<std::string> MountPointsOf(const std::vector<MountEntry>& mounts, std::string_view deviceId,
                                       std::string_view devicePath)
{
    std::vector<std::string> points;
    for (const MountEntry& mount : mounts) {
        // An empty argument matches nothing; otherwise an empty path would match each mount that
        // has no source.
        const bool sameId = !deviceId.empty() && mount.deviceId == deviceId;
        const bool sameSource = !devicePath.empty() && mount.source == devicePath;
        if (sameId || sameSource)
            points.push_back(mount.mountPoint);
    }
    return points;
}

} // namespace Platform
