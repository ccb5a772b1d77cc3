// The engine object's table of CD-Text read from discs: a handle is the
// position of its entries in an array that only grows, so a closed handle
// is never given out again.
#pragma once

#include <mutex>
#include <vector>

#include "engine/media/cdtext/CDTextEntry.h"
#include "engine/support/text/KString.h"

namespace RavIZA {
class DeviceManager;
}

namespace CDTextUserInterface {

// An unknown handle, an entry outside the list or a tag id outside 0-5.
struct CDTextProviderError {};

class CDTextProvider {
public:
    virtual ~CDTextProvider() = default;
    // A handle, or -1 when the device does not open or its CD-Text cannot
    // be read.
    virtual int ReadByName(const KString& deviceName) = 0;
    virtual int ReadByIndex(int deviceIndex) = 0;
    // Unknown handles are ignored.
    virtual void Close(int handle) = 0;
    // Entry 0 is the disc, n track n. Throws CDTextProviderError.
    virtual KString GetText(int handle, int entry, int tag) = 0;
};

} // namespace CDTextUserInterface

namespace Media {

class CDTextReaderImpl : public CDTextUserInterface::CDTextProvider {
public:
    explicit CDTextReaderImpl(RavIZA::DeviceManager& devices) : m_devices(devices) {}

    int ReadByName(const KString& deviceName) override;
    int ReadByIndex(int deviceIndex) override;
    void Close(int handle) override;
    KString GetText(int handle, int entry, int tag) override;

private:
    int Read(int deviceNumber, bool byName);
    bool Live(int handle) const;

    RavIZA::DeviceManager& m_devices;
    // The exports reach the table without the engine mutex; the host keeps
    // one handle to one thread, but a new handle may grow the table.
    std::mutex m_lock;
    std::vector<CDTextEntryList> m_lists;
    std::vector<int> m_liveHandles;
};

} // namespace Media
