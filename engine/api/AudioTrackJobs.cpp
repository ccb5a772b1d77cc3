// Jobs on one track of a disc: ripping an audio track, saving a track as a
// file, playing an audio track.
#include <vector>

#include "engine/api/Orbisk.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/drive/jobs/ThreadedJob.h"
#include "engine/media/tasks/DiscTrackTasks.h"
#include "engine/support/public/kestrom.h"

namespace RavIZA {

namespace {

// The title lookup's texts as the exports give them to a host.
class ExportedNetworkTags : public Media::INetworkTrackTags {
public:
    bool GetTrackTag(int handle, int track, int tag, KString& text) override
    {
        // The first call passes no buffer and only learns the length; a failure or a length below
        // 1 counts as no tag. The second call fills a buffer one unit longer than that. The buffer
        // starts out zeroed, so the text still ends properly if just `length` units are written.
        std::int32_t length = 0;
        if (GetNetworkTrackTagString(handle, track, tag, nullptr, &length) != ErrNone || length < 1)
            return false;
        std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
        if (GetNetworkTrackTagString(handle, track, tag, buffer.data(), &length) != ErrNone)
            return false;
        text = KString(buffer.data());
        return true;
    }
    void CloseHandle(int handle) override { CloseNetworkTagsHandle(handle); }
};

// Grabbing tasks get the address of this object. Static lifetime keeps that pointer valid after
// GrabAudioTrack has returned.
ExportedNetworkTags g_networkTags;

} // namespace

int Orbisk::GrabAudioTrack(const KString* deviceName, const AudioGrabParameters& parameters, std::uint16_t track,
                           const KString& path)
{
    return CallWhenIdle([&] {
        int code = ErrNone;
        // A failed open shows in two ways: the pointer is null and `code` holds the reason, which
        // goes back to the caller unchanged.
        std::unique_ptr<DrvLib::MMDevice> device = OpenReadySourceDevice(deviceName, code);
        if (!device)
            return code;
        DrvLib::TrackInformation info;
        if ((code = DrvLib::QueryTrackInformation(*device, track, info, DrvLib::kQueryDataForm)) != ErrNone)
            return code;
        // Only a track whose data form is 0 goes on to be grabbed. The cast is there because a
        // lambda without a stated return type must return the same type everywhere, here int.
        if (info.dataForm != 0)
            return static_cast<int>(ErrNotAllowed);
        auto tasks = std::make_unique<TaskList>(true, true, &m_events);
        // The task receives a device opened separately for it, while the job takes over the one
        // that was queried above.
        tasks->AddTask(Media::CreateAudioGrabbingTask(parameters, track, path, &m_events, &g_networkTags,
                                                      OpenSourceDevice(deviceName)));
        return StartJob(ThreadedJob::Create(this, std::move(device), std::move(tasks), &m_events));
    });
}

int Orbisk::SaveTrackToFile(const KString* deviceName, int deviceIndex, std::uint16_t track, const KString& path,
                            int format)
{
    return CallWhenIdle([&] {
        // Without a name the call goes on only when there is exactly one burn device; with none or
        // two it ends here, before a device is opened for the check.
        if (!deviceName && m_devices.GetBurnDeviceCount() != 1)
            return static_cast<int>(ErrNotAllowed);
        {
            // This device serves the check alone. The enclosing block closes it before the job's
            // own device is opened below.
            std::unique_ptr<DrvLib::MMDevice> checked = OpenSourceDevice(deviceName);
            if (!checked)
                return static_cast<int>(ErrNotAllowed);
            if (const int code = Media::CheckTrackForSave(format, track, *checked))
                return code;
        }
        auto tasks = std::make_unique<TaskList>(false, true, &m_events);
        tasks->AddTask(Media::CreateSaveTrackTask(track, format, path, &m_events));
        // A given name takes precedence; `deviceIndex` counts only when there is none.
        std::unique_ptr<DrvLib::MMDevice> device =
            deviceName ? OpenNamedDevice(*deviceName) : m_devices.OpenDevice(deviceIndex);
        if (!device)
            return static_cast<int>(ErrNotAllowed);
        return StartJob(ThreadedJob::Create(this, std::move(device), std::move(tasks), &m_events));
    });
}

int Orbisk::PlayAudioTrack(const KString* deviceName, std::uint16_t track)
{
    return CallWhenIdle([&] {
        int code = ErrNone;
        std::unique_ptr<DrvLib::MMDevice> device = OpenReadySourceDevice(deviceName, code);
        if (!device)
            return code;
        auto tasks = std::make_unique<TaskList>(true, true, &m_events);
        tasks->AddTask(Media::CreateAudioTrackPlayTask(track, &m_events));
        return StartJob(ThreadedJob::Create(this, std::move(device), std::move(tasks), &m_events));
    });
}

} // namespace RavIZA
