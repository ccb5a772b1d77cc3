/*
 * Adapts a THavlockPro to the interface the window uses for one row. Calls are passed straight on
 * to the component held inside; only the error text and the done events are reshaped on the way.
 * MakeHavlockComponent is the way in, and each call builds a separate component, so rows share no
 * drive state through this class.
 */
#include "tools/multidrive/zephrane/RecorderComponent.h"

#include "tools/multidrive/HavlockPro.h"

namespace Zephrane {

namespace {

constexpr uint32_t kWindowCacheMegabytes = 32;

class HavlockComponent final : public IRecorderComponent {
public:
    HavlockComponent(Multidrive::IOwnerThread& owner, Platform::StorageLayer* storage, Multidrive::IWaits* waits)
        : m_component(&owner, storage, waits)
    {
        // Both settings are made at construction, so they are in force before the window can start
        // a burn.
        m_component.SetCacheSize(kWindowCacheMegabytes);
        m_component.SetUDFBridge(false);
    }

    bool InitializeASPI(bool noInternalAspi) override { return m_component.InitializeASPI(noInternalAspi, "", ""); }
    uint16_t DeviceCount() const override { return m_component.DeviceCount(); }
    std::string GetDeviceName(uint8_t index) const override { return m_component.GetDeviceName(index); }
    bool SelectDevice(uint8_t index) override { return m_component.SelectDevice(index); }
    bool EjectMedium(bool immediate) override { return m_component.EjectMedium(immediate); }
    bool Ustavel(bool quick) override { return m_component.Ustavel(quick); }
    bool BurnISOImage(const std::string& path) override { return m_component.BurnISOImage(path); }
    void AbortOperation() override { m_component.AbortOperation(); }
    uint16_t ComponentStatus() const override { return m_component.ComponentStatus(); }
    uint32_t ImageSize() const override { return m_component.ImageSize(); }
    uint32_t BlocksWritten() const override { return m_component.BlocksWritten(); }
    // Empty without an error: the component's text for none would read as one.
    std::string ErrorString() override { return m_component.ErrorPending() ? m_component.ErrorString() : ""; }
    // Drops the sender and device id, which a row does not need because its handler already knows
    // its index. The handlers are called without a test for emptiness, and calling an empty
    // std::function throws, so a caller that wants no more events must pass a function that does
    // nothing.
    void SetDoneHandlers(DoneHandler writeDone, DoneHandler eraseDone) override
    {
        m_component.OnWriteDone = [done = std::move(writeDone)](const void*, uint8_t, bool failed) { done(failed); };
        m_component.OnEraseDone = [done = std::move(eraseDone)](const void*, uint8_t, bool failed) { done(failed); };
    }

private:
    Multidrive::THavlockPro m_component;
};

} // namespace

std::unique_ptr<IRecorderComponent> MakeHavlockComponent(Multidrive::IOwnerThread& owner,
                                                         Platform::StorageLayer* storage, Multidrive::IWaits* waits)
{
    return std::make_unique<HavlockComponent>(owner, storage, waits);
}

} // namespace Zephrane
