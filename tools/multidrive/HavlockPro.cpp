/*
 * Fronts one recorder and the worker threads that erase and burn with it. Erasing and burning
 * first join earlier threads, then prepare the shared m_files and m_device and start new ones. The
 * end of a job comes back through Report, which calls the handler directly or posts a message to
 * the owner thread, where HandleOwnerMessage calls it. Failures are kept as numbers in m_files or
 * m_device until ErrorNumber or one of the text functions takes them. The remaining methods mostly
 * pass a query or a setting on to the device record.
 */
#include "tools/multidrive/HavlockPro.h"

#include "tools/multidrive/DriveCommands.h"
#include "tools/multidrive/EraseThread.h"
#include "tools/multidrive/ImageWrite.h"
#include "tools/multidrive/MediumQueries.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Multidrive {

namespace {

constexpr uint32_t kMegabyte = 1024 * 1024;
// Sizes of the boot images a disc may carry: a no-emulation sector and
// the three floppy sizes.
constexpr uint64_t kBootImageSizes[] = {2048, 1228800, 1474560, 2949120};
constexpr size_t kErrStrChars = 256;
constexpr size_t kErrStrWChars = 258;

// Narrow texts are single-byte: each byte is one character.
std::wstring WidenNarrow(const std::string& text)
{
    std::wstring wide;
    // The step through unsigned char keeps bytes from 80h on positive: E9h becomes character E9h
    // and not a sign-extended value.
    for (const char c : text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

// A character no single byte holds becomes '?'.
std::string NarrowWide(const std::wstring& text)
{
    std::string narrow;
    // The test for c >= 0 matters where wchar_t is signed; a negative value would otherwise pass
    // the upper limit.
    for (const wchar_t c : text)
        narrow += c >= 0 && c <= 0xFF ? static_cast<char>(c) : '?';
    return narrow;
}

} // namespace

// The owner, storage and waits objects are held as plain pointers and must outlive their use here.
// Without waits the record keeps its default, and without an owner, handlers run on the reporting
// thread.
THavlockPro::THavlockPro(IOwnerThread* owner, Platform::StorageLayer* storage, IWaits* waits)
    : m_owner(owner), m_alive(std::make_shared<Alive>(Alive{this}))
{
    m_device.storage = storage;
    if (waits)
        m_device.waits = waits;
    m_device.BurnProof = true;
    m_device.CloseFH = true;
}

// The order matters. The flags are set before Notify so that a woken thread finds them, and the
// threads are joined before the drive handle they use is closed. Resetting m_alive makes messages
// still queued at the owner do nothing.
THavlockPro::~THavlockPro()
{
    m_files.Destroying = true;
    m_files.Aborted = true;
    m_files.Notify();
    JoinThreads();
    m_alive.reset();
    CloseDriveHandle(m_device);
    ClearAll();
}

// Must not be called on one of the three threads, since a thread cannot join itself. It also has
// to precede any new start: assigning to a std::thread that is still joinable ends the program.
void THavlockPro::JoinThreads()
{
    for (std::thread* t : {&m_eraser, &m_writer, &m_reader})
        if (t->joinable())
            t->join();
}

// Called by the worker when its job ends. With no owner the handler runs right here on that
// worker, so it must not call methods that join the threads.
void THavlockPro::Report(bool write, bool failed, const void* threadSender)
{
    if (!m_owner) {
        const auto& handler = write ? OnWriteDone : OnEraseDone;
        if (handler)
            handler(threadSender, 0, failed);
        return;
    }
    PostOwnerMessage(write ? kWriteDoneMessage : kEraseDoneMessage, 0, failed ? 1 : 0);
}

bool THavlockPro::PostOwnerMessage(uint32_t message, uint32_t wParam, uint32_t lParam)
{
    if (!m_owner)
        return false;
    // The queued function holds only a weak reference, so a waiting message does not keep the
    // Alive record in existence.
    std::weak_ptr<Alive> alive = m_alive;
    m_owner->Post([alive, message, wParam, lParam] {
        // A component gone before its owner came to the message says nothing.
        if (const auto living = alive.lock())
            living->component->HandleOwnerMessage(message, wParam, lParam);
    });
    // True means queued, not yet handled.
    return true;
}

// The parameters are not used alike: erase and write carry their failure flag in lParam, while the
// other two messages carry a flag in wParam and a number in lParam.
void THavlockPro::HandleOwnerMessage(uint32_t message, uint32_t wParam, uint32_t lParam)
{
    switch (message) {
    case kEraseDoneMessage:
        if (OnEraseDone)
            OnEraseDone(this, 0, lParam != 0);
        break;
    case kWriteDoneMessage:
        if (OnWriteDone)
            OnWriteDone(this, 0, lParam != 0);
        break;
    case kVerifyDoneMessage:
        if (OnVerifyDone)
            OnVerifyDone(this, 0, lParam, wParam != 0);
        break;
    case kSmartRefGenDoneMessage:
        if (OnGenerateSmartReferencesDone)
            OnGenerateSmartReferencesDone(this, wParam != 0, lParam);
        break;
    default: break;
    }
}

bool THavlockPro::InitializeASPI(bool noInternalAspi, const std::string& aspiLibraryPath, const std::string& logPath)
{
    // The scan changes the device record, which a running job also uses, so that job must end
    // first. This call therefore blocks until it has.
    JoinThreads();
    return ScanDevices(m_device, noInternalAspi, aspiLibraryPath, logPath);
}

std::string THavlockPro::GetDeviceName(uint8_t deviceIndex) const
{
    const char* name = DeviceName(m_device, deviceIndex);
    return name ? name : std::string();
}

bool THavlockPro::SelectDevice(uint8_t deviceIndex)
{
    JoinThreads();
    return SelectDeviceEntry(m_device, deviceIndex);
}

bool THavlockPro::EjectMedium(bool immediate)
{
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // free function.
    return Multidrive::EjectMedium(m_device, immediate);
}

// Returns true as soon as the thread is started; the outcome of the erase arrives only through
// OnEraseDone.
bool THavlockPro::Ustavel(bool quick)
{
    JoinThreads();
    m_files.ComponentStatus = csErasing;
    m_device.cbEraseDone = OnEraseDone;
    m_device.QuickErase = quick;
    m_files.ReportEraseDone = nullptr;
    // Whether to report is settled here, before the thread starts. A handler assigned to an empty
    // OnEraseDone during the erase is not called for it.
    if (OnEraseDone)
        m_files.ReportEraseDone = [this](bool failed) { Report(false, failed, &m_eraser); };
    m_eraser = std::thread([this] { RunEraseThread(m_files, m_device); });
    return true;
}

// Returns false with ErrorNumber set if the file cannot serve as an image or is too large for the
// disc; otherwise the result is that of StartImageWrite. The name is stored before any check
// because the error texts quote it.
bool THavlockPro::BurnISOImage(const std::string& fileName)
{
    JoinThreads();
    m_files.ISOFileName = fileName;
    m_files.ReadFailure.clear();
    m_files.SaveToISOImage = false;
    m_files.BurnISOImage = true;
    m_files.TotalImageSize = 0;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Only a file or a device holds an image: anything else would burn as
    // an empty disc.
    const bool image = fd >= 0 && ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    if (!image) {
        if (fd >= 0)
            ::close(fd);
        m_files.ErrorNumber = ceOpenFile;
        return false;
    }
    m_device.Medium = GetMediumType(m_device);
    // The image goes to the disc from its first block: one larger than the
    // disc would be cut off by a full disc and closed as if whole.
    const uint32_t imageBlocks = static_cast<uint32_t>((uint64_t(st.st_size) + kSectorBytes - 1) / kSectorBytes);
    const uint32_t discBlocks = Multidrive::TotalBlocksOnDisc(m_device);
    // A disc size of 0 counts as unknown and does not stop the burn. Otherwise both sizes are kept
    // for TooLargeText.
    if (discBlocks != 0 && imageBlocks > discBlocks) {
        ::close(fd);
        m_files.TotalImageSize = imageBlocks;
        m_discBlocks = discBlocks;
        m_files.ErrorNumber = ceImageTooLarge;
        return false;
    }
    // From here on the descriptor belongs to m_files; this method closes it only on the paths that
    // return earlier.
    m_files.ISOImage = fd;
    if (m_files.UDFBridge)
        m_files.SessionStarting_LSA = m_device.TrackInformation.TrackStartAddress;
    // Cleared here, before any thread runs, so an abort that follows at
    // once is never wiped out by a thread starting late.
    m_files.ErrorNumber = ceNone;
    m_files.Aborted = false;
    m_files.ReportWriteDone = nullptr;
    if (OnWriteDone)
        m_files.ReportWriteDone = [this](bool failed) { Report(true, failed, &m_writer); };
    return StartImageWrite(m_files, m_device, m_reader, m_writer);
}

// Only signals and returns without waiting for the threads. The reason is stored before Aborted is
// set, so a thread that sees the flag can already find it, and Notify comes last to wake those
// that wait.
void THavlockPro::AbortOperation()
{
    m_files.ErrorNumber = ceAborted;
    m_files.ComponentStatus = csAborted;
    m_files.Aborted = true;
    m_files.Notify();
}

void THavlockPro::ClearAll()
{
    // No operation of this program fills file lists: nothing to empty.
}

void THavlockPro::SetCacheSize(uint32_t megabytes)
{
    // The product is formed in 64 bits because 4096 megabytes would already wrap to 0 in 32. The
    // value is raised to kMinCacheBytes if smaller, then held to what a full queue of pieces can
    // take.
    const uint64_t bytes = std::max<uint64_t>(uint64_t(megabytes) * kMegabyte, kMinCacheBytes);
    m_files.CacheSize = static_cast<uint32_t>(std::min<uint64_t>(bytes, uint64_t(kMaxQueueEntries) * kPieceBytes));
}

// Gives no error: an empty path, a file that cannot be opened or one of another size leaves the
// earlier setting in place. A file of 1474560 bytes is accepted, one of 1474561 is not.
void THavlockPro::SetBootImage(const std::string& path)
{
    if (path.empty())
        return;
    struct stat st {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const bool sized = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (sized && std::find(std::begin(kBootImageSizes), std::end(kBootImageSizes), uint64_t(st.st_size)) !=
                     std::end(kBootImageSizes))
        m_bootImage = path;
}

// Labels set through SetVolumeID come back unchanged, as each of their characters fits one byte.
std::string THavlockPro::VolumeID() const
{
    return NarrowWide(m_volumeId);
}

void THavlockPro::SetVolumeID(const std::string& label)
{
    m_volumeId = WidenNarrow(label);
}

const char* THavlockPro::Version()
{
    return "1.0.0";
}

uint16_t THavlockPro::DeviceMaxReadSpeed()
{
    return Multidrive::DeviceMaxReadSpeed(m_device);
}

uint16_t THavlockPro::DeviceMaxWriteSpeed()
{
    return Multidrive::DeviceMaxWriteSpeed(m_device);
}

uint16_t THavlockPro::ReadSpeed()
{
    return CurrentReadSpeed(m_device);
}

uint16_t THavlockPro::WriteSpeed()
{
    return CurrentWriteSpeed(m_device);
}

uint16_t THavlockPro::MaxWriteSpeed()
{
    return MaximumWriteSpeed(m_device);
}

// Returns the filled part of the drive's buffer, since the record's field of the same name holds
// the free part. With a size of 2000000 and 500000 free the result is 1500000. If free exceeds
// size the result is 0, as the unsigned subtraction would wrap.
uint32_t THavlockPro::DeviceBufferPosition() const
{
    const uint32_t size = m_device.DeviceBufferSize;
    const uint32_t free = m_device.DeviceBufferPosition;
    return size > free ? size - free : 0;
}

uint32_t THavlockPro::FreeBlocksOnDisc()
{
    return Multidrive::FreeBlocksOnDisc(m_device);
}

uint32_t THavlockPro::TotalBlocksOnDisc()
{
    return Multidrive::TotalBlocksOnDisc(m_device);
}

uint32_t THavlockPro::CachePosition()
{
    // Counts each queued packet as a full piece.
    return m_files.PacketCount() * kPieceBytes;
}

// Reading an error also clears it, in one atomic step. The component's own error goes first and
// leaves a drive error in place: with both set, the first call returns the own one, the second the
// drive's and the third 0.
uint32_t THavlockPro::ErrorNumber()
{
    if (const uint32_t own = m_files.ErrorNumber.exchange(ceNone))
        return own;
    return m_device.DeviceError.exchange(0);
}

// Uses the block counts that BurnISOImage stored when it refused the image.
std::string THavlockPro::TooLargeText(const std::string& name) const
{
    // The sizes first: a long path is what the length limit cuts.
    return "Image of " + std::to_string(m_files.TotalImageSize) + " blocks is larger than the disc of " +
           std::to_string(m_discBlocks) + " blocks: \\" + name + "\\";
}

std::string THavlockPro::ReadFailureText(const std::string& name) const
{
    // Where and why first, as above.
    return "Error reading file at " + m_files.ReadFailure + ": \\" + name + "\\";
}

// Takes the error through ErrorNumber and so clears it. A caller who wants number and text cannot
// call both for one error: after ErrorNumber has returned the only one, this gives "Unknown/No
// Error!".
std::string THavlockPro::ErrorString()
{
    const uint32_t number = ErrorNumber();
    const std::string& name = m_files.ISOFileName;
    std::string text;
    switch (number) {
    case ceNone: text = "Unknown/No Error!"; break;
    case ceNotPrepared: text = "Data not prepared "; break;
    case ceOpenFile: text = name.empty() ? "Error opening file" : "Error opening file \\" + name + "\\"; break;
    case ceCreateFile: text = name.empty() ? "Error creating file" : "Error creating file \\" + name + "\\"; break;
    case ceAborted: text = "Aborted by user"; break;
    case ceImageTooLarge: text = TooLargeText(name); break;
    case ceReadFile: text = ReadFailureText(name); break;
    default: text = "Hardware Error " + std::to_string(number); break;
    }
    // The cut falls on the end of the text, which is where the file name stands.
    if (text.size() > kErrStrChars)
        text.resize(kErrStrChars);
    return text;
}

// Clears the error just as ErrorString does, so only one of the two can describe it. Its wording,
// quoting and length limit differ, so the texts are not interchangeable.
std::wstring THavlockPro::ErrorStringW()
{
    const uint32_t number = ErrorNumber();
    const std::wstring name = WidenNarrow(m_files.ISOFileName);
    std::wstring text;
    switch (number) {
    case ceNone: text = L"Unknown/No Error!"; break;
    case ceNotPrepared: text = L"Data not prepared"; break;
    case ceOpenFile: text = L"Error opening file \\'" + name + L"\\'"; break;
    case ceCreateFile: text = name.empty() ? L"Error creating file" : L"Error creating file \\'" + name + L"\\'"; break;
    case ceAborted: text = L"Aborted by user"; break;
    case ceImageTooLarge: text = WidenNarrow(TooLargeText(m_files.ISOFileName)); break;
    case ceReadFile: text = WidenNarrow(ReadFailureText(m_files.ISOFileName)); break;
    default: text = L"Hardware Error \\'" + std::to_wstring(number); break;
    }
    if (text.size() > kErrStrWChars)
        text.resize(kErrStrWChars);
    return text;
}

} // namespace Multidrive
