/*
 * Burns one existing image file as a single data track without changing it. OnAddFile empties the
 * project and puts the file into the tree, Prepare checks the medium and fills m_image with one
 * item for the whole file, and CreateBurnTasks hands the items to a track-at-once task. The calls
 * have to come in that order: m_prepared is set only at the end of a successful Prepare, and
 * CreateBurnTasks refuses without it.
 */
#include "engine/projects/image/ImageProject.h"

#include "discformat/SectorSizes.h"
#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/drive/jobs/TaskList.h"
#include "engine/projects/items/BurnItemFactory.h"
#include "engine/projects/options/BurnParameters.h"
#include "engine/projects/cache/DataProjectCacher.h"
#include "engine/projects/ProjectTaskList.h"
#include "engine/projects/items/SourceFile.h"
#include "engine/projects/tao/TAOTask.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/host/EngineText.h"
#include "engine/support/logging/KLogger.h"

namespace Projects {

namespace {

ILogger* LoggerOf(CallBacks* callbacks)
{
    return callbacks ? callbacks->GetLogger() : nullptr;
}

} // namespace

ImageProject::ImageProject(CallBacks* callbacks) : IProject(callbacks) {}

ImageProject::~ImageProject() = default;

// m_imageFile points at a file owned by the tree, and the item in m_image was made from it, so
// both are let go before the base class clears.
int ImageProject::Clear()
{
    m_prepared = false;
    m_image.Reset();
    m_imageFile = nullptr;
    return IProject::Clear();
}

int ImageProject::OnAddFile(FileSys::Directory*, const KString& sourcePath, const KString&, int)
{
    // Clearing first keeps the project to one image. It also means that a failed add does not
    // bring the former image back.
    Clear();
    return AdoptSourceFile(GetCallBacks(), *GetRoot(), KString(u"Image"), sourcePath, u"Cannot burn the image",
                           m_imageFile);
}

int ImageProject::SetDefaultOptions()
{
    m_options.WriteMethod = WriteMethodTAO;
    m_options.Finalize = true;
    m_options.PerformOPC = false;
    m_options.CacheSize = kDefaultCacheSize;
    m_options.EjectAfterBurn = true;
    return ErrNone;
}

int ImageProject::SetIgnoreFileExist(bool)
{
    return ErrNotForProjectType;
}

bool ImageProject::IsMediumSupported(DrvLib::MediumType medium)
{
    if (medium.value == DrvLib::MediumType::BDRRRM)
        return false;
    return medium.IsCD() || medium.IsDVD() || medium.IsBD();
}

std::uint64_t ImageProject::GetImageSize()
{
    return m_imageFile ? m_imageFile->GetSize() : 0;
}

int ImageProject::Prepare(DrvLib::MMDevice* device)
{
    // The flag goes down first, so each early return below leaves the project unprepared even if
    // an earlier call had succeeded.
    m_prepared = false;
    m_image.Reset();
    if (!m_imageFile)
        return ErrNotReady;
    if (!device)
        return ErrBadParameter;
    ProjectOptions options;
    GetOptions(options);
    if (options.WriteMethod != 0 && !device->GetMediumType().IsCD())
        return ErrNotWritableWithMethod;
    // Without automatic erasing, the image has to start at sector 0, so a medium whose next
    // writable address is anything else is refused.
    if (!IsOn(options.AutoErase)) {
        std::int32_t next = 0;
        const int result = DrvLib::GetNextWritableAddress(*device, next, LoggerOf(GetCallBacks()));
        if (result != ErrNone)
            return result;
        if (next != 0)
            return ErrSenseCurrentProgramAreaIsNotEmpty;
    }
    m_imageFile->SetStartAddress(0);
    m_image.AddItem(CreateWholeFileItem(m_imageFile, GetCallBacks()));
    const std::uint64_t size = GetImageSize();
    // The size is rounded up to whole sectors: at 2048 bytes a sector, an image of 4097 bytes
    // needs 3.
    if (size != 0 &&
        DrvLib::GetMediumCapacity(*device) < (size + DiscFormat::kDataSectorSize - 1) / DiscFormat::kDataSectorSize)
        return ErrTooMuchData;
    m_prepared = true;
    return ErrNone;
}

int ImageProject::CreateBurnTasks(DrvLib::MMDevice* device, std::unique_ptr<TaskList>& taskList)
{
    if (!m_prepared || !device)
        return ErrNotAllowed;
    ProjectOptions options;
    GetOptions(options);
    // Medium and options are read again, since either may differ from what Prepare saw.
    const DrvLib::MediumType medium = device->GetMediumType();
    if (options.WriteMethod != 0 && !medium.IsCD())
        return ErrNotWritableWithMethod;
    auto cacher = CreateDataProjectCacher(static_cast<std::uint32_t>(options.CacheSize.value_or(kDefaultCacheSize)),
                                          GetImageSize(), m_image.GetItems(), GetCallBacks());
    std::unique_ptr<TaskList> list = CreateTaskList(*this, GetCallBacks());
    const BurnParameters parameters = MakeBurnParameters(device);
    auto task = CreateTAOTask(medium, std::move(cacher), parameters, GetCallBacks(), nullptr);
    if (!task)
        return ErrMediumNotSupported;
    list->AddTask(std::move(task));
    // The caller's list is replaced only on success; after an error it is untouched.
    taskList = std::move(list);
    return ErrNone;
}

std::unique_ptr<IProject> CreateImageProject(CallBacks* callbacks)
{
    return std::make_unique<ImageProject>(callbacks);
}

} // namespace Projects
