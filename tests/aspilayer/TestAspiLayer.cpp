// A stand-in ASPI layer for tests: commands for the configured units are
// completed on a worker thread of its own and reported through the
// request's post-processing event, as a real layer would.
#include "platform/aspi/AspiRecords.h"
#include "tests/aspilayer/TestAspiLayerSetup.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace Platform::Aspi;

namespace {

// Plays the part of an ASPI manager in tests, with one global layer behind both the ASPI and the
// ASAPI entry points. Adapter inquiries and disk information are answered inside Send, while
// execute commands are queued for a worker thread that runs the unit's callback, fills in the
// request and signals its event. Units have to be configured first, since without adapters
// commands are refused, and holding the queue lets a test look at pending requests. One mutex
// guards the shared state but is released while a command runs.
struct Queued {
    SRB_ExecSCSICmd* request;
    TestAspiUnit unit;
};

class Layer {
public:
    // Wakes the worker even while held; it hands back the requests still queued as aborted before
    // it ends. The join is needed because destroying a joinable std::thread terminates the
    // process.
    ~Layer()
    {
        {
            std::lock_guard guard(m_mutex);
            m_stop = true;
            m_hold = false;
        }
        m_wake.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }

    void Configure(const TestAspiSetup& setup)
    {
        std::lock_guard guard(m_mutex);
        m_status = setup.supportStatus;
        m_adapters = setup.adapterCount;
        // Copies the units, so the caller's array need only last for this call. Commands already
        // queued keep their own copy of the old unit.
        m_units.assign(setup.units, setup.units + setup.unitCount);
    }

    void Hold(bool hold)
    {
        {
            std::lock_guard guard(m_mutex);
            m_hold = hold;
        }
        m_wake.notify_all();
    }

    uint32_t Pending()
    {
        std::lock_guard guard(m_mutex);
        return static_cast<uint32_t>(m_queue.size());
    }

    uint32_t SupportInfo()
    {
        std::lock_guard guard(m_mutex);
        // Status in the second byte, adapter count in the lowest: status 01h with two adapters
        // gives 0102h.
        return uint32_t(m_status) << 8 | m_adapters;
    }

    uint32_t Send(void* block)
    {
        auto* header = static_cast<uint8_t*>(block);
        std::unique_lock guard(m_mutex);
        const uint8_t ha = header[2];
        switch (header[0]) {
        case kAspiHostAdapterInquiry: {
            auto* inquiry = static_cast<SRB_HAInquiry*>(block);
            if (ha >= m_adapters)
                return inquiry->SRB_Status = kAspiInvalidHostAdapter;
            inquiry->HA_Count = m_adapters;
            return inquiry->SRB_Status = kAspiCompleted;
        }
        case kAspiGetDiskInfo: {
            auto* disk = static_cast<SRB_GetDiskInfo*>(block);
            const TestAspiUnit* unit = Find(ha, disk->SRB_Target, disk->SRB_Lun);
            if (!unit)
                return disk->SRB_Status = kAspiNoDevice;
            disk->SRB_Int13HDriveInfo = unit->driveByte;
            return disk->SRB_Status = kAspiCompleted;
        }
        case kAspiExecuteCommand: {
            auto* exec = static_cast<SRB_ExecSCSICmd*>(block);
            if (ha >= m_adapters)
                return exec->SRB_Status = kAspiInvalidHostAdapter;
            const TestAspiUnit* unit = Find(ha, exec->SRB_Target, exec->SRB_Lun);
            if (!unit)
                return exec->SRB_Status = kAspiNoDevice;
            // Set before the request is queued, so it cannot overwrite the result the worker
            // stores. The request itself is not copied and must outlive its completion.
            exec->SRB_Status = kAspiPending;
            m_queue.push_back({exec, *unit});
            if (!m_worker.joinable())
                m_worker = std::thread([this] { Work(); });
            guard.unlock();
            m_wake.notify_all();
            // Returns the constant and not the field, which the worker may have changed by now.
            return kAspiPending;
        }
        default: header[1] = kAspiInvalidRequest; return kAspiInvalidRequest;
        }
    }

private:
    // Call with m_mutex held. The pointer leads into m_units and does not survive the next
    // Configure, which is why Send queues a copy of the unit.
    const TestAspiUnit* Find(uint8_t ha, uint8_t target, uint8_t lun) const
    {
        for (const TestAspiUnit& unit : m_units)
            if (unit.hostAdapter == ha && unit.target == target && unit.lun == lun)
                return &unit;
        return nullptr;
    }

    void Work()
    {
        std::unique_lock guard(m_mutex);
        for (;;) {
            m_wake.wait(guard, [this] { return m_stop || (!m_hold && !m_queue.empty()); });
            // Waking with an empty queue can only mean m_stop, so a stop drains the queue first.
            if (m_queue.empty())
                return;
            const Queued next = m_queue.front();
            m_queue.pop_front();
            const bool stopping = m_stop;
            // Released so that a slow callback does not block the entry points and may even call
            // them. The command has left the queue, so Pending no longer counts it.
            guard.unlock();
            Complete(next, stopping);
            guard.lock();
        }
    }

    static void Complete(const Queued& item, bool stopping)
    {
        SRB_ExecSCSICmd& r = *item.request;
        if (stopping) {
            r.SRB_Status = kAspiAborted;
        } else {
            const int direction = (r.SRB_Flags & kAspiDataOut) ? 2 : (r.SRB_Flags & kAspiDataIn) ? 1 : 0;
            uint8_t sense[kAspiSenseBytes] = {};
            const int status = item.unit.execute(item.unit.context, r.CDBByte, r.SRB_CDBLen, direction,
                                                 r.SRB_BufPointer, r.SRB_BufLen, sense);
            if (status < 0) {
                r.SRB_HaStat = 0x11; // selection time-out
                r.SRB_Status = kAspiError;
            } else {
                // A SCSI status of 2, for example, is stored here and turns the request into
                // kAspiError; 0 makes it kAspiCompleted.
                r.SRB_TargStat = static_cast<uint8_t>(status);
                std::memcpy(r.SenseArea, sense, std::min<size_t>(r.SRB_SenseLen, sizeof sense));
                r.SRB_Status = status == 0 ? kAspiCompleted : kAspiError;
            }
        }
        // Signalled last, so a waiter finds status and sense data in place.
        if ((r.SRB_Flags & kAspiEventNotify) && r.SRB_PostProc)
            r.SRB_PostProc->signal(r.SRB_PostProc);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Queued> m_queue;
    std::vector<TestAspiUnit> m_units;
    std::thread m_worker;
    uint8_t m_status = kAspiReady;
    uint8_t m_adapters = 0;
    bool m_hold = false;
    bool m_stop = false;
};

Layer g_layer;

} // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t SendASPI32Command(void* request)
{
    return g_layer.Send(request);
}
__attribute__((visibility("default"))) uint32_t GetASPI32SupportInfo()
{
    return g_layer.SupportInfo();
}
__attribute__((visibility("default"))) uint32_t SendASAPI32Command(void* request)
{
    return g_layer.Send(request);
}
__attribute__((visibility("default"))) uint32_t GetASAPI32SupportInfo()
{
    return g_layer.SupportInfo();
}

__attribute__((visibility("default"))) void TestAspiConfigure(const TestAspiSetup* setup)
{
    g_layer.Configure(*setup);
}
__attribute__((visibility("default"))) void TestAspiHold(int hold)
{
    g_layer.Hold(hold != 0);
}
__attribute__((visibility("default"))) uint32_t TestAspiPending()
{
    return g_layer.Pending();
}
}
