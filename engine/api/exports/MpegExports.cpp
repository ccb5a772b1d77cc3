// The MPEG items and playback control of a Video CD or Super Video CD
// project. They hold the engine mutex but run while a job runs, and answer
// 1 without such a project (GetMpegCount's count of 1 looks the same).
#include "engine/api/exports/ExportFrame.h"
#include "engine/media/video/VCDProject.h"
#include "engine/support/public/kestrom.h"

using namespace RavIZA;

namespace {

template <class Body>
std::int32_t WithVCDProject(Body&& body)
{
    return Export([&](Orbisk& engine) {
        return engine.WithProjectWhileBusy([&](Projects::IProject& project) {
            auto* video = dynamic_cast<Projects::VCDProjectBase*>(&project);
            return video ? body(*video) : static_cast<int>(ErrNotAllowed);
        });
    });
}

} // namespace

KESTROM_API int32_t GetMpegCount(void)
{
    return WithVCDProject([](Projects::VCDProjectBase& project) { return project.GetMpegCount(); });
}

KESTROM_API int32_t EraseMpegByIndex(int32_t item)
{
    return WithVCDProject([&](Projects::VCDProjectBase& project) { return project.EraseMpegByIndex(item); });
}

KESTROM_API int32_t StopMpegAction(void)
{
    return WithVCDProject([](Projects::VCDProjectBase& project) { return project.StopMpegAction(); });
}

KESTROM_API int32_t SetVCDKeyHandler(int32_t item, int32_t key, int32_t target)
{
    return WithVCDProject([&](Projects::VCDProjectBase& project) { return project.SetKeyHandler(item, key, target); });
}

KESTROM_API int32_t SetVCDTimeOutHandler(int32_t item, int32_t seconds, int32_t target)
{
    return WithVCDProject(
        [&](Projects::VCDProjectBase& project) { return project.SetTimeOutHandler(item, seconds, target); });
}
