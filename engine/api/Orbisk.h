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
#include <vector>

#include "engine/api/EventDispatcher.h"
#include "engine/api/HandleRegistry.h"
#include "engine/drive/device/DeviceCapabilities.h"
#include "engine/drive/device/DeviceManager.h"
#include "engine/drive/device/IImageDeviceFactory.h"
#include "engine/drive/jobs/ITask.h"
#include "engine/drive/jobs/IThreadedJobCallback.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/filesys/read/DirectoryHandleTable.h"
#include "engine/media/cddb/DatabaseEntry.h"
#include "engine/media/cdtext/CDTextReaderImpl.h"
#include "engine/projects/IProject.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/host/EngineInstance.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/jobs/IThreadedJob.h"
#include "engine/support/errors/KException.h"
#include "engine/support/threads/KLockGuard.h"
#include "engine/support/threads/KRecursiveMutex.h"
#include "engine/support/threads/KThreadLibInitializer.h"
#include "engine/support/base/NonCopyableMix.h"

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
    // The recorded sessions and project trees the host browses; used under
    // the engine mutex.
    FileSys::DirectoryHandleTable& Sessions() { return m_sessions; }
    // CD-Text read from discs, by handle; used without the engine mutex.
    Media::CDTextReaderImpl& CDText() { return m_cdText; }
    // CDDB entries chosen by the host, by handle; used without the engine
    // mutex (the registry has its own lock).
    HandleRegistry<Media::DatabaseEntry>& NetworkTags() { return m_networkTags; }

    // Whether the host last chose the drive's fastest speed (speed 0):
    // then the current speed reads as 0 without asking the drive.
    struct MaximumSpeedChoice {
        bool burn = false;
        bool read = false;
    };
    MaximumSpeedChoice& MaximumSpeeds() { return m_maximumSpeeds; }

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
    int SetVerify(bool verify);
    int GetVerify(bool& verify);
    void JobStarted(ThreadedJob* job) override;
    void JobFinished(ThreadedJob* job) override;

    // ---- Projects ----
    // Replaces the current project by a new one of the type; session -1
    // starts a new disc, 0 continues the last session on the burn
    // device's disc, n continues session n. The old project stays when
    // anything fails.
    int CreateProject(int type, int session);
    int DeleteProject();
    // -1 without a project.
    int GetProjectType();
    int ClearAll();
    // No project gives 1, a running job 27; else the body's result.
    template <class Body>
    int WithProject(Body&& body)
    {
        return Call([&] {
            if (!m_project)
                return static_cast<int>(ErrNotAllowed);
            return m_job ? static_cast<int>(ErrBusy) : body(*m_project);
        });
    }
    // The same without the job check, for the settings a job may run with.
    template <class Body>
    int WithProjectWhileBusy(Body&& body)
    {
        return Call([&] { return m_project ? body(*m_project) : static_cast<int>(ErrNotAllowed); });
    }
    // Lays the current project out for the burn device(s) or the named
    // device.
    int Prepare();
    int PrepareOn(const KString& name);
    // Prepares for the image device and gives the prepared size.
    int GetImageSize(double& bytes);

    // ---- Burning ----
    // The current project on the burn device(s) or the named device.
    int Burn();
    int BurnOn(const KString& name);
    // An image file burned unchanged as a job project, on the burn
    // device(s) or the named device.
    int BurnImage(const KString* deviceName, const KString& imagePath, const Projects::ProjectOptions& options);
    // Copies the disc in the read device, or in the named device, onto the
    // burn device(s).
    int CopyDisk(const KString* sourceName, const DiscCopyParameters& parameters);

    // ---- Other jobs ----
    // Erases the medium in the burn device(s) or the named device.
    int Erase(bool fast, bool eject);
    int EraseOn(const KString& name, bool fast, bool eject);

    // Extracts or reads back a file or folder of an open session, on the
    // read device (which then must be the one burn device selected too) or
    // on the named device.
    int ImportFile(const KString* deviceName, int session, const KString& source, const KString& destination,
                   const KString& password);
    int VerifyFile(const KString* deviceName, int session, const KString& path);
    // Copies the disc in the read device or the named device into an image.
    int CreateImage(const KString* deviceName, const ImageCreateParameters& parameters, int jobFlags);
    // One track of the disc in the read device or the named device: ripped
    // into an encoded file, saved as a file, or played.
    int GrabAudioTrack(const KString* deviceName, const AudioGrabParameters& parameters, std::uint16_t track,
                       const KString& path);
    // The plain form saves on the device the index names.
    int SaveTrackToFile(const KString* deviceName, int deviceIndex, std::uint16_t track, const KString& path,
                        int format);
    int PlayAudioTrack(const KString* deviceName, std::uint16_t track);

    // ---- Title lookup ----
    // The start sectors of the tracks and of the lead-out of the disc in
    // the device (index as WithDevice).
    int GetTrackStartAddresses(int index, std::vector<std::int32_t>& starts);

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
            return ReportFailureWithValues(&m_events, error);
        } catch (...) {
            return CodeOfCaughtException("engine call", ErrGeneral);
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
    // The session a job kept open is let go when the job ends.
    void ReleaseJobSession();
    // The read device, or the named one.
    std::unique_ptr<DrvLib::MMDevice> OpenSourceDevice(const KString* deviceName);
    // The same with a disc ready in it; else null and the code (1 no
    // device, 23 no disc).
    std::unique_ptr<DrvLib::MMDevice> OpenReadySourceDevice(const KString* deviceName, int& code);
    int StartSessionJob(std::unique_ptr<DrvLib::MMDevice> device, int session, std::unique_ptr<Projects::ITask> task);

    std::unique_ptr<DrvLib::MMDevice> OpenNamedDevice(const KString& name);
    // Keeps the device's name for GetErrorDeviceName; returns the code.
    int FailOn(DrvLib::MMDevice& device, int code);
    // Null prepares nothing (0).
    int PrepareProject(Projects::IProject& project, DrvLib::MMDevice* device);
    // Lays the project out for the device and notes which device that was.
    int LayOut(Projects::IProject& project, DrvLib::MMDevice& device);
    // Whether the project may be written to the disc in the device (null:
    // it may) given the session already there.
    int CheckMultisession(Projects::IProject& project, DrvLib::MMDevice* device, int session, bool skipSessionCheck);
    // Makes the project continue the session of the disc in the burn device.
    int ImportSession(Projects::IProject& project, int session);
    // A project made only for this job goes with it and is deleted when
    // the job ends.
    int BurnProject(Projects::IProject& project, std::unique_ptr<DrvLib::MMDevice> device,
                    std::unique_ptr<Projects::IProject> jobProject = nullptr);
    int EraseMedium(std::unique_ptr<DrvLib::MMDevice> device, bool fast, bool eject);
    // The drive's write speed for a burn or erase: its fastest after the
    // host chose speed 0. False when the drive cannot tell.
    bool TakeWriteSpeed(DrvLib::MMDevice& device, std::uint32_t& speed);

    // Order matters for destruction: the devices and the events go after
    // everything that may still use them.
    KRecursiveMutex m_lock;
    bool m_initialised = false;
    EventDispatcher m_events;
    std::unique_ptr<Projects::IProject> m_project;
    std::unique_ptr<Projects::IProject> m_jobProject;
    IThreadedJob* m_job = nullptr;
    DeviceManager m_devices;
    KString m_errorDeviceName;
    // The project last laid out and the device it was laid out for: a burn
    // on another device lays it out again first.
    const Projects::IProject* m_laidOutProject = nullptr;
    KString m_laidOutFor;
    HandleRegistry<DrvLib::DeviceCapabilities> m_capabilities;
    HandleRegistry<Media::DatabaseEntry> m_networkTags;
    FileSys::DirectoryHandleTable m_sessions;
    FileSys::TreeHandle m_jobSession = FileSys::kNoHandle;
    Media::CDTextReaderImpl m_cdText{m_devices};
    MaximumSpeedChoice m_maximumSpeeds;
    bool m_forceShutdown = false;

    std::mutex m_jobEndLock;
    std::condition_variable m_jobEnded;
    bool m_jobActive = false;
    // The running or the last ended job, kept until its thread is joined:
    // declared last, so it goes first.
    std::unique_ptr<IThreadedJob> m_lastJob;
};

} // namespace RavIZA
