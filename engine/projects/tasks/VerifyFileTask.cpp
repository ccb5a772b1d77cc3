// Reading a file or folder of a recorded session back, to name the files
// the disc no longer delivers whole.
#include <algorithm>
#include <vector>

#include "engine/drive/disc/DiscReader.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/filesys/udf/UDFFileReader.h"
#include "engine/projects/tasks/SessionFileSelection.h"
#include "engine/projects/tasks/SessionFileTasks.h"
#include "engine/projects/tasks/UnreadableSectors.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/errors/KException.h"

namespace Projects {

namespace {

// One read takes 65536 bytes, or 32 sectors of 2048.
constexpr std::uint32_t kReadBytes = 32 * 2048;

// Run resolves the selection, VerifyObject walks down it and VerifyOneFile reads each file to its
// end. A damaged file is reported and counted but does not stop the walk.
class VerifyFileTask : public SessionSelectionTask {
public:
    VerifyFileTask(const VerifyFileRequest& request, CallBacks* callbacks)
        : SessionSelectionTask(request.sessionRoot, request.path), m_callbacks(callbacks)
    {
    }

    // OnVerifyDone is also sent after a refusal, an abort or an exception, with the number of
    // damaged files met so far; the return value tells how the job itself ended.
    int Run(DrvLib::MMDevice* device) override
    {
        int result = ErrNone;
        try {
            result = VerifySelection(device);
        } catch (...) {
            result = CodeOfCaughtException("verifying files", ErrUnknown);
        }
        if (m_callbacks)
            m_callbacks->OnVerifyDone(m_errors);
        return result;
    }

private:
    int VerifySelection(DrvLib::MMDevice* device)
    {
        FileSys::FSObject* object = nullptr;
        if (const int refused = Select(device, object))
            return refused;
        Progress(0);
        return VerifyObject(*device, *object);
    }

    // Goes depth first. A nonzero code from a child, such as ErrAbortedByUser, ends the whole walk
    // at once, while a damaged file returns ErrNone.
    int VerifyObject(DrvLib::MMDevice& device, FileSys::FSObject& object)
    {
        if (FileSys::File* file = object.AsFile())
            return VerifyOneFile(device, *file);
        FileSys::Directory* folder = object.AsDirectory();
        if (!folder)
            return ErrGeneral;
        for (FileSys::FSObject* child : *folder) {
            if (const int result = VerifyObject(device, *child))
                return result;
        }
        return ErrNone;
    }

    int VerifyOneFile(DrvLib::MMDevice& device, FileSys::File& file)
    {
        const KString path = file.GetPath();
        const std::uint64_t size = file.GetSize();
        if (m_callbacks)
            m_callbacks->OnVerifyFile(path);
        if (size == 0) {
            Progress(0);
            Progress(1);
            return ErrNone;
        }
        KeepReadSpeed(device);
        // Unreadable sectors come back as zeros: the reader counts them.
        UnreadableCounter counter;
        // The factory keeps a reference to the counter, which is therefore declared before the
        // reader and outlives it.
        FileSys::UDFLib::UDFFileReader reader(&device, &file, new CountingReaderFactory(counter));
        std::vector<std::uint8_t> block(kReadBytes);
        std::uint64_t read = 0;
        while (read < size) {
            if (m_abort)
                return ErrAbortedByUser;
            // A read that fails or ends early leaves the loop with read below size, which counts
            // as damage further down.
            const std::int64_t got = reader.Read(block.data(), kReadBytes);
            if (got <= 0)
                break;
            read += static_cast<std::uint64_t>(got);
            m_verified += static_cast<double>(got);
            Progress(m_total > 0 ? m_verified / m_total : 1);
        }
        // Zero-filled sectors let read reach the full size. Setting it back to 0 sends such a file
        // down the same path as a short one: 4096 bytes read with one bad sector become 0 < 4096.
        if (counter.sectors > 0)
            read = 0;
        if (read < size) {
            ++m_errors;
            if (m_callbacks)
                m_callbacks->OnVerifyError(path, KString(kReadingErrorText));
        }
        return ErrNone;
    }

    void Progress(double fraction)
    {
        if (m_callbacks)
            m_callbacks->SetProgress(static_cast<float>(fraction), 0, 0, m_verified, m_total);
    }

    CallBacks* m_callbacks;
    double m_verified = 0;
    // Counts files, not sectors: one file adds at most 1.
    int m_errors = 0;
};

} // namespace

std::unique_ptr<ITask> CreateVerifyFileTask(const VerifyFileRequest& request, CallBacks* callbacks)
{
    return std::make_unique<VerifyFileTask>(request, callbacks);
}

} // namespace Projects
