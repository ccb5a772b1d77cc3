/*
 * Turns a pin setting into device and letter pairs once, at construction, and then serves letters
 * for a device list from those pins. Assign works in two passes: pinned devices claim their
 * letters first, and the others then fill the gaps from D upward. The constructor keeps letters
 * and device names unique among the pins, so two different pinned devices cannot end up with the
 * same letter.
 */
#include "platform/DriveLetterMap.h"

#include "platform/DriveString.h"

#include <algorithm>
#include <array>

namespace Platform {

namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

DriveLetterMap::DriveLetterMap(std::string_view setting)
{
    while (!setting.empty()) {
        const size_t end = setting.find_first_of(",;");
        const std::string_view item = setting.substr(0, end);
        // The end needs its own case: npos + 1 wraps to 0, and substr would then return the whole
        // setting again and the loop would not finish.
        setting = end == std::string_view::npos ? std::string_view{} : setting.substr(end + 1);

        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view device = Trim(item.substr(0, eq));
        // "F:" or a bare "F".
        const std::string_view value = Trim(item.substr(eq + 1));
        const auto letter = LetterOfDriveRoot(value.size() == 1 ? std::string(value) + ":" : std::string(value));
        if (device.empty() || !letter)
            continue;
        const bool taken = std::any_of(m_pinned.begin(), m_pinned.end(), [&](const LetterAssignment& a) {
            return a.letter == *letter || a.device == device;
        });
        if (!taken)
            m_pinned.push_back({std::string(device), *letter});
    }
}

std::vector<LetterAssignment> DriveLetterMap::Assign(const std::vector<std::string>& devices) const
{
    std::array<bool, 26> used{};
    std::vector<LetterAssignment> result;
    std::vector<const std::string*> unpinned;
    for (const std::string& device : devices) {
        const auto pin = std::find_if(m_pinned.begin(), m_pinned.end(),
                                      [&](const LetterAssignment& a) { return a.device == device; });
        if (pin != m_pinned.end()) {
            // Only pins of listed devices reserve a letter. With the setting "sr0=D" and no sr0 in
            // the list, D goes to the first unpinned device.
            used[pin->letter - 'A'] = true;
            result.push_back(*pin);
        } else {
            unpinned.push_back(&device);
        }
    }
    // With sr0 pinned to E, the unpinned sr1 and sr2 get D and F.
    char next = kFirstLetter;
    for (const std::string* device : unpinned) {
        while (next <= 'Z' && used[next - 'A'])
            ++next;
        if (next > 'Z')
            break;
        used[next - 'A'] = true;
        result.push_back({*device, next});
    }
    std::sort(result.begin(), result.end(),
              [](const LetterAssignment& a, const LetterAssignment& b) { return a.letter < b.letter; });
    return result;
}

} // namespace Platform
