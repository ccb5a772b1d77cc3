/*
 * Reads the CD-Text of a disc and keeps it in a table for later lookups by handle. Both read calls
 * meet in Read, which opens the device, decodes the disc and appends the result; GetText and Close
 * then work on that table under m_lock.
 */
#include "engine/media/cdtext/CDTextReaderImpl.h"

#include <algorithm>

#include "engine/drive/device/DeviceManager.h"
#include "engine/media/cdtext/ReadDiscCDText.h"
#include "engine/support/errors/EngineErrors.h"

namespace Media {

namespace {

constexpr std::size_t kListsPerGrowth = 50;

} // namespace

int CDTextReaderImpl::ReadByName(const KString& deviceName)
{
    const int number = m_devices.FindDeviceIndex(deviceName);
    return number < 0 ? -1 : Read(number, true);
}

int CDTextReaderImpl::ReadByIndex(int deviceIndex)
{
    return Read(deviceIndex, false);
}

int CDTextReaderImpl::Read(int deviceNumber, bool byName)
{
    auto device = byName ? m_devices.OpenDeviceByIndex(deviceNumber) : m_devices.OpenDevice(deviceNumber);
    if (!device)
        return -1;
    CDTextEntryList entries;
    // A disc without CD-Text also succeeds, with an empty list: it gets a handle, but GetText
    // throws for every entry.
    if (ReadDiscCDText(*device, entries) != ErrNone)
        return -1;
    // Taken only after the disc has been read, so lookups on other handles need not wait for the
    // drive.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_lists.size() == m_lists.capacity())
        m_lists.reserve(m_lists.size() + kListsPerGrowth);
    m_lists.push_back(std::move(entries));
    const int handle = static_cast<int>(m_lists.size() - 1);
    m_liveHandles.push_back(handle);
    return handle;
}

// The caller must hold m_lock.
bool CDTextReaderImpl::Live(int handle) const
{
    return std::find(m_liveHandles.begin(), m_liveHandles.end(), handle) != m_liveHandles.end();
}

void CDTextReaderImpl::Close(int handle)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (handle < 0 || static_cast<std::size_t>(handle) >= m_lists.size() || !Live(handle))
        return;
    // The slot is emptied but not erased, as erasing would shift the handles after it.
    m_lists[handle].clear();
    std::erase(m_liveHandles, handle);
}

KString CDTextReaderImpl::GetText(int handle, int entry, int tag)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!Live(handle) || entry < 0 || tag < 0 || tag >= kCDTextTagCount)
        throw CDTextUserInterface::CDTextProviderError{};
    const CDTextEntryList& entries = m_lists[handle];
    if (static_cast<std::size_t>(entry) >= entries.size())
        throw CDTextUserInterface::CDTextProviderError{};
    return entries[entry].texts[tag];
}

} // namespace Media
