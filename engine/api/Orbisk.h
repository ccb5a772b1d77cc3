#pragma once

// The one engine object of the process: everything the exported functions
// reach. Every engine operation runs in the common call frame (the engine
// mutex held for the whole call, a running job refusing it with 27, a device
// index or name resolved to an open device, readiness awaited, an engine
// exception turned into the call's result).

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/api/EventDispatcher.h"
#include "engine/api/HandleRegistry.h"
#include "engine/drive/DeviceCapabilities.h"
#include "engine/drive/DeviceManager.h"
#include "engine/drive/IImageDeviceFactory.h"
#include "engine/drive/IThreadedJobCallback.h"
#include "engine/drive/MMDevice.h"
#include "engine/drive/image/ImageDeviceFactory.h"
#include "engine/projects/IProject.h"
#include "engine/support/EngineErrors.h"
#include "engine/support/EngineInstance.h"
#include "engine/support/IThreadedJob.h"
#include "engine/support/KException.h"
#include "engine/support/KLockGuard.h"
#include "engine/support/KRecursiveMutex.h"
#include "engine/support/KThreadLibInitializer.h"
#include "engine/support/NonCopyableMix.h"

namespace RavIZA {

class Orbisk : public IThreadedJobCallback,
               public IImageDeviceFactory,
               public NonCopyableMix,
               private KThreadLibInitializer {
public:
    // Time a device gets to report ready before a call gives 23.
    static constexpr std::uint32_t kReadyTimeoutMs = 5000;

    // Transports of the device manager; the defaults outside tests.
    explicit Orbisk(const TransportFactories& transports = TransportFactories::Default());
    // Shuts down first when still initialised.
    ~Orbisk() override;

    // The second half of Initialize: 1 when already initialised.
    int StartUp(int interfaceMode, bool imageDevice);
    // DeInitialize's sequence: a running job is aborted and waited for,
    // the event thread stopped, the callbacks and language reset. 1 when
    // not initialised. Call it with no engine lock held.
    int ShutDown();

    EventDispatcher& Events() { return m_events; }
    DeviceManager& Devices() { return m_devices; }
    HandleRegistry<DrvLib::DeviceCapabilities>& Capabilities() { return m_capabilities; }

    // ---- The call frame ----
    // Engine mutex held, exceptions turned into codes.
    template <class Body>
    int Call(Body&& body)
    {
        KLockGuard guard(m_lock);
        return Guarded(std::forward<Body>(body));
    }
    // The same, refused with 27 while a job runs.
    template <class Body>
    int CallWhenIdle(Body&& body)
    {
        return Call([&] { return m_job ? ErrBusy : body(); });
    }
    // Device by index: -1 the burn device(s), -2 the read device, n >= 0
    // the n-th selected burn device (3 when out of range); 1 when nothing
    // opens; with needsMedium, 23 when the drive does not become ready.
    template <class Body>
    int WithDevice(int index, bool needsMedium, Body&& body)
    {
        return CallWhenIdle([&] {
            if (index < DeviceManager::kReadDevice || index >= m_devices.GetBurnDeviceCount())
                return static_cast<int>(ErrBadRequest);
            return Use(m_devices.OpenDevice(index), needsMedium, body);
        });
    }
    // Device by name (first two characters, "#" for the image device).
    template <class Body>
    int WithNamedDevice(const KString& name, bool needsMedium, Body&& body)
    {
        return CallWhenIdle([&] {
            const int number = m_devices.FindDeviceIndex(name);
            if (number < 0)
                return static_cast<int>(ErrNotAllowed);
            return Use(m_devices.OpenDeviceByIndex(number), needsMedium, body);
        });
    }

    // ---- Jobs ----
    bool JobRunning();
    // True on the event thread or the running job's thread: an engine
    // shut down from there would wait for itself.
    bool OnEngineThread();
    // Under the engine mutex: takes the job (and the project made only for
    // it) and starts it; 27 while another job runs, 4 when its thread
    // cannot start.
    int StartJob(std::unique_ptr<IThreadedJob> job, std::unique_ptr<Projects::IProject> jobProject = nullptr);
    // 1 when no job runs.
    int Abort();
    void JobStarted(ThreadedJob* job) override;
    void JobFinished(ThreadedJob* job) override;

    // ---- Projects ----
    // The project factory is not part of the engine yet: 19.
    int CreateProject(int type, int sessionArgument);
    int DeleteProject();

    // ---- Other state ----
    DrvLib::MMDevice* CreateImageDevice(const KString& path) override;
    void SetErrorDeviceName(const KString& name);
    // Copies the name and clears it.
    KString TakeErrorDeviceName();
    void SetForceShutdown(bool flag) { m_forceShutdown = flag; }

private:
    template <class Body>
    int Guarded(Body&& body)
    {
        try {
            return body();
        } catch (const KException& error) {
            return error.code;
        } catch (...) {
            return ErrGeneral;
        }
    }
    template <class Body>
    int Use(std::unique_ptr<DrvLib::MMDevice> device, bool needsMedium, Body& body)
    {
        if (!device)
            return static_cast<int>(ErrNotAllowed);
        if (needsMedium && !device->TestUnitReady(kReadyTimeoutMs))
            return static_cast<int>(ErrNoMedium);
        return body(*device);
    }
    void WaitForJobEnd();
    // What the image device emulates: the current project's type and
    // medium, a CD-RW without a project.
    DrvLib::ImageTarget ImageTargetOfProject();

    // Order matters for destruction: the devices and the events go after
    // everything that may still use them.
    KRecursiveMutex m_lock;
    bool m_initialised = false;
    EventDispatcher m_events;
    std::unique_ptr<Projects::IProject> m_project;
    std::unique_ptr<Projects::IProject> m_jobProject;
    IThreadedJob* m_job = nullptr;
    // Made before and destroyed after the device manager that calls it.
    DrvLib::ProjectImageDeviceFactory m_imageDevices;
    DeviceManager m_devices;
    KString m_errorDeviceName;
    HandleRegistry<DrvLib::DeviceCapabilities> m_capabilities;
    bool m_forceShutdown = false;

    std::mutex m_jobEndLock;
    std::condition_variable m_jobEnded;
    bool m_jobActive = false;
};

} // namespace RavIZA
