/*
 * Turns a prepared data session into one disc-at-once job on the task list: the cue sheet comes
 * first, then a cacher over the session's items, and the job takes both.
 */
#include "engine/projects/dao/DataDAOTasks.h"

#include "discformat/DiscAddress.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/dao/SAOJob.h"
#include "engine/support/errors/EngineErrors.h"

namespace Projects {

namespace {

constexpr std::uint8_t kDataControl = 4; // data track, copy prohibited
constexpr std::uint32_t kPregapSectors = DiscAddress::kPregapSectors;

DrvLib::CueSheetEntry Entry(std::uint8_t track, std::uint8_t index, std::uint8_t form, std::uint32_t frames)
{
    DrvLib::CueSheetEntry entry(kDataControl, track, index, form, 0);
    entry.SetMSF(MSF::FromFrames(frames, 0));
    return entry;
}

} // namespace

// Frame counts start at 00:00:00, two seconds before LBA 0, so a start of 0 puts the pregap at
// frame 0 and index 1 at 150. With 1000 sectors the lead-out falls on frame 1150, which is
// 00:15:25.
DrvLib::CueSheet MakeDataTrackCueSheet(std::int32_t start, std::uint32_t sectors, std::uint8_t track)
{
    const auto s = static_cast<std::uint32_t>(start);
    DrvLib::CueSheet sheet;
    sheet.AddEntry(Entry(0, 0, 0x01, 0));
    sheet.AddEntry(Entry(track, 0, 0x10, s));
    sheet.AddEntry(Entry(track, 1, 0x10, s + kPregapSectors));
    sheet.AddEntry(Entry(DiscAddress::kLeadOutTrack, 1, 0x14, s + sectors + kPregapSectors));
    return sheet;
}

int CreateDataDAOTasks(DrvLib::MMDevice& device, TaskList& list, const BurnParameters& parameters,
                       const DataSessionStream& session, int writeMethod, CallBacks* callbacks)
{
    if (!device.GetMediumType().IsCD())
        return ErrNotAllowed;
    std::uint8_t track = 1;
    // A session further out does not begin with track 1. Byte 6 of the disc information is the
    // last track number in the last session.
    if (session.start != 0) {
        std::uint8_t disc[DrvLib::kDiscInformationBytes] = {};
        if (device.ReadDiscInformation(disc))
            track = disc[6];
    }
    const DrvLib::CueSheet sheet = MakeDataTrackCueSheet(session.start, session.sectors, track);
    // session.items is dereferenced here, so it must not be null.
    auto cacher = CreateDataProjectCacher(session.cacheSize, session.totalBytes, *session.items, callbacks);
    list.AddTask(CreateDAOJob(sheet, std::move(cacher), parameters, callbacks, writeMethod));
    return ErrNone;
}

} // namespace Projects
