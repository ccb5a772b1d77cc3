// Burning the current project and erasing a disc: the checks before the
// job and its start.
#include "engine/api/Orbisk.h"

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/commands/SenseCode.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/jobs/ThreadedJob.h"
#include "engine/projects/tasks/EraseTask.h"
#include "engine/projects/image/ImageProject.h"
#include "engine/projects/ISupportMultisession.h"
#include "engine/projects/copy/DiscCopyProject.h"
#include "engine/support/logging/KLogger.h"

namespace RavIZA {

namespace {

// A source drive gets ten seconds to become ready, asked every five.
constexpr std::uint32_t kSourceReadyTimeoutMs = 10000;
constexpr std::uint32_t kSourceReadyIntervalMs = 5000;

} // namespace

int Orbisk::Burn()
{
    return WithProject([&](Projects::IProject& project) { return BurnProject(project, m_devices.OpenBurnDevice()); });
}

int Orbisk::BurnOn(const KString& name)
{
    return WithProject([&](Projects::IProject& project) { return BurnProject(project, OpenNamedDevice(name)); });
}

int Orbisk::BurnImage(const KString* deviceName, const KString& imagePath, const Projects::ProjectOptions& options)
{
    return CallWhenIdle([&] {
        // Opens a new device on each call. The one used for preparing is a temporary that is gone
        // once PrepareProject returns, so the burn opens its own.
        auto open = [&] { return deviceName ? OpenNamedDevice(*deviceName) : m_devices.OpenBurnDevice(); };
        std::unique_ptr<Projects::IProject> image = Projects::CreateImageProject(&m_events);
        Projects::IProject& project = *image;
        // Defaults come first, so that the caller's options, applied after the image is added,
        // have the last word.
        project.SetDefaultOptions();
        if (const int added = project.AddFile(imagePath, KString(), KString(), 0))
            return added;
        project.ApplyOptions(options);
        if (const int prepared = PrepareProject(project, open().get()))
            return prepared;
        return BurnProject(project, open(), std::move(image));
    });
}

// Runs the checks common to burning the current project, an image and a disc copy, then starts the
// job. `jobProject` stays null for the current project; for a project made just for this burn it
// carries the ownership on to StartJob, since the job outlasts the caller's local variables.
// `project` must refer to the same object in that case.
int Orbisk::BurnProject(Projects::IProject& project, std::unique_ptr<DrvLib::MMDevice> device,
                        std::unique_ptr<Projects::IProject> jobProject)
{
    if (!device)
        return ErrNotAllowed;
    if (!device->TestUnitReady(kReadyTimeoutMs))
        return FailOn(*device, ErrNoMedium);
    const DrvLib::MediumType medium = device->GetMediumType();
    auto* multisession = dynamic_cast<Projects::ISupportMultisession*>(&project);
    const bool continuing = multisession && multisession->IsContinuingDisc();
    Projects::ProjectOptions options;
    project.GetOptions(options);
    // The disc is erased first only if it is rewritable, the option is exactly 1, no earlier
    // session is being continued and it holds something. The blank test comes last, so the drive
    // is asked only when the other conditions hold.
    const bool autoErase =
        medium.IsRewritable() && options.AutoErase == 1 && !continuing && !DrvLib::IsMediumBlank(*device);
    const bool writable = device->IsWritable();
    // A full rewritable disc is not writable but passes here when it will be erased; without
    // auto-erase the same disc ends with ErrDiscNotWritable.
    if (!writable && !autoErase)
        return FailOn(*device, ErrDiscNotWritable);
    if (autoErase && !device->IsErasable())
        return ErrDiscNotErasable;
    if (!project.IsMediumSupported(medium))
        return ErrWrongMedium;
    // This concerns a disc that could still take data and would lose its contents to the erase. A
    // disc that is not writable skips the check, and any non-zero answer ends the burn before a
    // task exists.
    if (writable && autoErase) {
        if (const int conflict = CheckMultisession(project, device.get(), -1, true))
            return conflict;
    }
    // A layout made for another device (GetImageSize lays the project out
    // for the image device) would be written at that device's addresses.
    if (&project == m_laidOutProject && &project == m_project.get()) {
        KString name;
        if (device->GetName(name) != m_laidOutFor) {
            if (const int prepared = PrepareProject(project, device.get()))
                return prepared;
        }
    }
    std::uint32_t speed = 0;
    // The speed read here goes into the erase task only, yet failing to read it ends a burn
    // without an erase as well.
    if (!TakeWriteSpeed(*device, speed))
        return DrvLib::ErrorCodeFromDeviceSense(*device);
    std::unique_ptr<TaskList> tasks;
    // The tasks are built while this method still owns the device; it moves into the job only at
    // the end.
    if (const int built = project.CreateBurnTasks(device.get(), tasks))
        return FailOn(*device, built);
    // Erasing has to precede the writing tasks already in the list, hence the front. The leading 1
    // is the value EraseMedium passes for a fast erase.
    if (autoErase)
        tasks->AddTaskFront(Projects::CreateEraseTask({1, speed, 1}, &m_events));
    return StartJob(ThreadedJob::Create(this, std::move(device), std::move(tasks), &m_events), std::move(jobProject));
}

int Orbisk::CopyDisk(const KString* sourceName, const DiscCopyParameters& parameters)
{
    return CallWhenIdle([&] {
        KLogger* log = m_events.GetLogger();
        std::unique_ptr<DrvLib::MMDevice> source = OpenSourceDevice(sourceName);
        if (!source) {
            log->LogLine(u"Could not open source device");
            return static_cast<int>(ErrNotAllowed);
        }
        if (!source->WaitForReady(kSourceReadyTimeoutMs, kSourceReadyIntervalMs)) {
            log->LogLine(u"Source device is not ready");
            return static_cast<int>(ErrNotAllowed);
        }
        auto copy = std::make_unique<Projects::DiscCopyProject>(std::move(source), parameters, &m_events);
        copy->SetDefaultOptions();
        // With a current project loaded, its options replace the defaults, so the copy burns with
        // the same settings.
        if (m_project) {
            Projects::ProjectOptions options;
            m_project->GetOptions(options);
            copy->ApplyOptions(options);
        }
        if (const int prepared = PrepareProject(*copy, m_devices.OpenBurnDevice().get()))
            return prepared;
        // The reference is taken beforehand because the order in which arguments are evaluated is
        // not fixed: `*copy` next to `std::move(copy)` in one call could read a pointer already
        // emptied. The object itself does not move, so the reference stays valid.
        Projects::IProject& project = *copy;
        return BurnProject(project, m_devices.OpenBurnDevice(), std::move(copy));
    });
}

// Raises the drive to its fastest speed if the burn setting asks for it, then reads back what the
// drive reports. Failing to raise it is not an error; the result depends on the final read alone.
bool Orbisk::TakeWriteSpeed(DrvLib::MMDevice& device, std::uint32_t& speed)
{
    if (m_maximumSpeeds.burn) {
        std::uint32_t fastest = 0;
        if (device.GetMaxWriteSpeed(fastest))
            device.SetWriteSpeed(fastest);
    }
    return device.GetCurrentWriteSpeed(speed);
}

int Orbisk::Erase(bool fast, bool eject)
{
    return CallWhenIdle([&] { return EraseMedium(m_devices.OpenBurnDevice(), fast, eject); });
}

int Orbisk::EraseOn(const KString& name, bool fast, bool eject)
{
    return CallWhenIdle([&] { return EraseMedium(OpenNamedDevice(name), fast, eject); });
}

// Shared by Erase and EraseOn, which differ only in how they open the device; a null device is
// answered here for both.
int Orbisk::EraseMedium(std::unique_ptr<DrvLib::MMDevice> device, bool fast, bool eject)
{
    if (!device)
        return ErrNotAllowed;
    if (!device->TestUnitReady(kReadyTimeoutMs))
        return FailOn(*device, ErrNoMedium);
    if (!device->IsErasable())
        return ErrDiscNotErasable;
    std::uint32_t speed = 0;
    if (!TakeWriteSpeed(*device, speed))
        return DrvLib::ErrorCodeFromDeviceSense(*device);
    auto tasks = std::make_unique<TaskList>(eject, true, &m_events);
    tasks->AddTask(Projects::CreateEraseTask({fast ? 1u : 0u, speed, 1}, &m_events));
    return StartJob(ThreadedJob::Create(this, std::move(device), std::move(tasks), &m_events));
}

} // namespace RavIZA
