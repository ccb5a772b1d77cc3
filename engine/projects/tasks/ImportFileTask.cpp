// Extracting a file or folder of a recorded session into a host folder.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <cstring>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/drive/device/MMDevice.h"
#include "engine/drive/image/ImageDeviceBase.h"
#include "engine/filesys/SymbolicLinkAttr.h"
#include "engine/filesys/udf/UDFFileReader.h"
#include "engine/projects/tasks/SessionFileSelection.h"
#include "engine/projects/tasks/SessionFileTasks.h"
#include "engine/projects/tasks/UnreadableSectors.h"
#include "engine/projects/readers/StoredFileDecoder.h"
#include "engine/projects/readers/StoredFileIndex.h"
#include "engine/projects/readers/StoredFileFormat.h"
#include "engine/support/coding/Blowfish.h"
#include "engine/support/errors/CaughtException.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/EngineErrors.h"
#include "engine/support/files/FileTimes.h"
#include "engine/support/files/HostPath.h"
#include "engine/support/threads/KCircularBuffer.h"
#include "engine/support/errors/KException.h"
#include "engine/support/files/KFile.h"
#include "engine/support/logging/KLogger.h"
#include "engine/support/files/KStat.h"
#include "engine/support/threads/KThread.h"
#include "engine/support/threads/KThreadAttributes.h"

namespace Projects {

namespace {

// Reads from the disc in large steps: each one sets the drive's error
// recovery up once.
constexpr std::uint32_t kProducerReadBytes = 1024 * 1024;
// A few reads ahead of the writer. The one ring serves every file of the
// job: fresh memory for each file cost more than the copy itself.
constexpr std::uint32_t kRingBytes = 4 * kProducerReadBytes;
// An image file has no drive whose latency a reader thread could hide: it
// is copied on the job's thread in pieces that stay in the core's cache
// from the read to the write (a larger piece comes back from memory).
constexpr std::uint32_t kImagePieceBytes = 128 * 1024;
static_assert(kProducerReadBytes % Readers::kEncryptChunkBytes == 0 &&
                  kImagePieceBytes % Readers::kEncryptChunkBytes == 0,
              "every read but a file's last starts at a cipher chunk");
// The zeros written over a kept file's unreadable bytes, a block at a time.
constexpr std::uint32_t kZeroBlockBytes = 65536;
constexpr int kSignatureEncrypted = 1;
constexpr int kSignatureCompressed = 2;

// A name read off a disc becomes one entry of the host folder: separators
// and NUL turn into '_', and a name that is empty or only dots gets a '_' in
// front, so nothing climbs out of the folder the files go to.
KString SafeHostName(const KString& name)
{
    KString safe;
    bool onlyDots = true;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name[i];
        safe += (c == u'/' || c == u'\\' || c == 0) ? u'_' : c;
        onlyDots = onlyDots && c == u'.';
    }
    if (onlyDots)
        safe = KString(u"_") + safe;
    return safe;
}

KString Child(const KString& folder, const KString& name)
{
    KString path = folder;
    AppendBackslash(path);
    path += name;
    return path;
}

// What a host path holds already, a symbolic link never followed.
enum class HostEntry { None, Folder, Other };

HostEntry HostEntryAt(const KString& path)
{
    struct stat status {};
    if (::lstat(path.AnsiStr(), &status) != 0)
        return HostEntry::None;
    return S_ISDIR(status.st_mode) ? HostEntry::Folder : HostEntry::Other;
}

// "name(k).ext" beside path: the name an entry gets when its own is taken.
KString NumberedPath(const KString& path, int k)
{
    const int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
    int dot = path.ReverseFind(u'.');
    if (dot <= slash + 1)
        dot = path.GetLength();
    return path.Left(dot) + u"(" + KString(std::to_string(k).c_str()) + u")" + path.Mid(dot);
}

constexpr int kMaxNumberedNames = 100000;

// "first-last" of each run of byte offsets, joined by ", ".
KString ByteRangesText(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges)
{
    std::string text = "bytes ";
    for (std::size_t i = 0; i < ranges.size(); ++i)
        text += (i ? ", " : "") + std::to_string(ranges[i].first) + "-" + std::to_string(ranges[i].second - 1);
    return KString(text.c_str());
}

void SetTimesFromTree(const KString& path, const FileSys::FSObject& object)
{
    const FileSys::FileTimes times = object.GetTimes();
    SetFileTimesOnDisk(path, times.creation, times.modification, times.access);
}

// Reads a session file's bytes (its recorded extents, unreadable sectors
// zero-filled and counted) into the ring, then marks its end. With a key the bytes are
// deciphered on the way; each block read starts at a cipher chunk, as every
// read but a short last one is a whole number of chunks.
class FileProducer : public KThread {
public:
    FileProducer(DrvLib::MMDevice* device, FileSys::File& file, KCircularBuffer& ring, const BlowfishKey* key,
                 UnreadableCounter& unreadable)
        : m_device(device), m_file(file), m_ring(ring), m_key(key), m_unreadable(unreadable)
    {
    }
    ~FileProducer() override
    {
        Cancel();
        Join();
    }
    // Reads straight into the ring. Every piece it reserves is a whole
    // read, as the ring is a whole number of reads long.
    void Run() override
    {
        FileSys::UDFLib::UDFFileReader reader(m_device, &m_file, new CountingReaderFactory(m_unreadable));
        for (;;) {
            std::uint8_t* room = nullptr;
            const int space = m_ring.Reserve(room, kProducerReadBytes);
            if (space <= 0)
                break;
            const auto bytes = static_cast<std::uint32_t>(space);
            const std::int64_t got = reader.Read(room, bytes, bytes);
            if (got <= 0)
                break;
            if (m_key)
                Readers::DecryptChunks(room, static_cast<std::size_t>(got), *m_key);
            m_ring.Commit(static_cast<std::uint32_t>(got));
            if (got < space)
                break;
        }
        m_ring.SetEnd();
    }

private:
    DrvLib::MMDevice* m_device;
    FileSys::File& m_file;
    KCircularBuffer& m_ring;
    const BlowfishKey* m_key;
    UnreadableCounter& m_unreadable;
};

// Stored bytes of a session file, read where they are asked for.
class RecordedBytes : public Readers::IStoredBytes {
public:
    RecordedBytes(DrvLib::MMDevice* device, FileSys::File& file, UnreadableCounter& unreadable)
        : m_reader(device, &file, new CountingReaderFactory(unreadable)), m_file(file)
    {
    }
    std::uint64_t Size() override { return m_file.GetSize(); }
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::uint32_t n) override
    {
        m_reader.Seek(static_cast<std::int64_t>(offset));
        return m_reader.Read(out, n) == std::int64_t(n);
    }

private:
    FileSys::UDFLib::UDFFileReader m_reader;
    FileSys::File& m_file;
};

class ImportFileTask : public SessionSelectionTask {
public:
    ImportFileTask(const ImportFileRequest& request, CallBacks* callbacks)
        : SessionSelectionTask(request.sessionRoot, request.sourcePath), m_request(request), m_callbacks(callbacks)
    {
    }

    int Run(DrvLib::MMDevice* device) override
    {
        try {
            FileSys::FSObject* object = nullptr;
            if (const int refused = Select(device, object))
                return refused;
            Progress();
            m_fromImage = dynamic_cast<DrvLib::ImageDeviceBase*>(device) != nullptr;
            m_signature = device->CheckSignature();
            if (IsEncrypted() && m_request.password.IsEmpty())
                return ErrEmptyPassword;
            const int result = ImportObject(device, *object, m_request.destinationFolder, IsSessionRoot(*object), true);
            // Every readable file came out; the job still fails, so no one
            // takes the extraction for complete.
            return result == ErrNone && m_unreadable > 0 ? static_cast<int>(ErrUnrecoveredRead) : result;
        } catch (...) {
            return CodeOfCaughtException("importing files", ErrUnknown);
        }
    }

private:
    bool IsEncrypted() const { return m_signature == kSignatureEncrypted || m_signature == 3; }
    bool IsCompressed() const { return m_signature == kSignatureCompressed || m_signature == 3; }

    // A top-level entry is the one the host chose (the session root's
    // children when it chose the root): the host asked before replacing it.
    int ImportObject(DrvLib::MMDevice* device, FileSys::FSObject& object, const KString& destination, bool isRoot,
                     bool topLevel)
    {
        if (FileSys::File* file = object.AsFile())
            return ImportFile(device, *file, destination, topLevel);
        FileSys::Directory* folder = object.AsDirectory();
        if (!folder)
            return ErrGeneral;
        KString target = destination;
        if (!isRoot) {
            target = MakeFolder(Child(destination, HostName(object)));
            if (target.IsEmpty())
                return ErrInvalidPath;
        }
        for (FileSys::FSObject* child : *folder) {
            if (const int result = ImportObject(device, *child, target, false, isRoot))
                return result;
        }
        if (!isRoot)
            SetTimesFromTree(target, object);
        return ErrNone;
    }

    // The folder made for path, or a folder already there (never a link to
    // one, which could lead out of the destination); anything else there
    // keeps its name and the new folder gets a numbered one. Empty when
    // none could be made.
    KString MakeFolder(const KString& path)
    {
        if (KCreateDirectory(path) == 0)
            return path;
        if (errno != EEXIST)
            return {};
        if (HostEntryAt(path) == HostEntry::Folder)
            return path;
        for (int k = 1; k <= kMaxNumberedNames; ++k) {
            KString numbered = NumberedPath(path, k);
            if (KCreateDirectory(numbered) == 0) {
                LogRenamed(path, numbered);
                return numbered;
            }
            if (errno != EEXIST)
                break;
        }
        return {};
    }

    // Makes the entry at m_outputPath with `make`, never through a link
    // planted there. A top-level entry already there is replaced (the entry
    // itself, not what a link points to); a nested one is kept and the new
    // entry takes a numbered name, as nobody was asked about it.
    template <class Make>
    bool MakeEntry(Make make)
    {
        if (make(m_outputPath))
            return true;
        if (errno != EEXIST)
            return false;
        if (m_topLevel && HostEntryAt(m_outputPath) == HostEntry::Other && KRemoveFile(m_outputPath) == 0 &&
            make(m_outputPath))
            return true;
        for (int k = 1; k <= kMaxNumberedNames; ++k) {
            const KString numbered = NumberedPath(m_outputPath, k);
            if (make(numbered)) {
                LogRenamed(m_outputPath, numbered);
                m_outputPath = numbered;
                return true;
            }
            if (errno != EEXIST)
                break;
        }
        return false;
    }

    // Opens m_outputPath as a new file.
    bool OpenOutput(KFile& out)
    {
        if (!MakeEntry([&](const KString& path) { return out.CreateNew(path); }))
            return false;
        // Every write is a whole read, flushed at once: the stream's buffer
        // would only split it in two system calls and ask for the file's
        // status first, on each of many small files.
        std::setvbuf(out.GetHandle(), nullptr, _IONBF, 0);
        return MadeOutput();
    }

    // Makes m_outputPath a symbolic link to the target as recorded. The
    // link is made, never followed: nothing is written through it, its
    // times are left alone (setting them would touch what it points to),
    // and a folder or file of the same name later on gets a name of its own.
    bool MakeLink(const KString& target)
    {
        const std::string text = target.Utf8Str();
        return MakeEntry([&](const KString& path) { return ::symlink(text.c_str(), KString(path).AnsiStr()) == 0; });
    }

    bool MadeOutput()
    {
        m_outputMade = true;
        return true;
    }

    void LogRenamed(const KString& taken, const KString& used)
    {
        LogDebugMessage(KString(u"Name already taken, extracted as: ") + taken + u" -> " + used, 1, m_callbacks);
    }

    // The name the entry gets in the host folder; a changed one is logged.
    KString HostName(const FileSys::FSObject& object)
    {
        const KString& name = object.GetName();
        KString safe = SafeHostName(name);
        if (safe != name && m_callbacks)
            LogDebugMessage(KString(u"Unsafe name on disc renamed: ") + object.GetPath() + u" -> " + safe, 1,
                            m_callbacks);
        return safe;
    }

    // A file the disc no longer delivers whole is not left behind looking
    // complete: its partial copy is removed and the file reported as
    // unreadable, and the files after it are still extracted. Any other
    // failure (the host folder, an abort) ends the job.
    int ImportFile(DrvLib::MMDevice* device, FileSys::File& file, const KString& destination, bool topLevel)
    {
        m_outputPath = Child(destination, HostName(file));
        m_topLevel = topLevel;
        if (m_callbacks)
            m_callbacks->OnBurnFile(file.GetPath());
        if (const KString* target = FileSys::SymbolicLinkTarget(file))
            return MakeLink(*target) ? ErrNone : static_cast<int>(ErrInvalidPath);
        KeepReadSpeed(*device);
        m_writeFailed = false;
        m_outputMade = false;
        m_unreadableSectors.Clear();
        const double writtenBefore = m_written;
        const int result = IsCompressed() ? ImportCompressedFile(device, file) : ImportPlainFile(device, file);
        // The reader gives unreadable sectors back as zeros: only the count
        // tells such a copy from a whole one.
        const bool damaged = !m_abort && !m_writeFailed && (m_unreadableSectors.sectors > 0 || result == ErrGeneral);
        if (result == ErrNone && !damaged) {
            SetTimesFromTree(m_outputPath, file);
            return ErrNone;
        }
        // Plain or only enciphered data keeps every byte in its place: the
        // copy is kept, its unreadable bytes zeros, and named with them.
        if (result == ErrNone && !IsCompressed() && m_outputMade)
            return KeepWithZeros(device, file);
        // Only a copy this job began is removed, never a file it did not open.
        if (m_outputMade)
            KRemoveFile(m_outputPath);
        if (!damaged)
            return result;
        ++m_unreadable;
        LogDebugMessage(KString(u"Unreadable file not extracted: ") + file.GetPath(), 1, m_callbacks);
        if (m_callbacks)
            m_callbacks->OnVerifyError(file.GetPath(), KString(kReadingErrorText));
        // The skipped bytes still count, so the progress reaches its end.
        m_written = writtenBefore + static_cast<double>(file.GetSize());
        return ErrNone;
    }

    // The bytes of file the unreadable sectors held, in order, runs joined.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> UnreadableBytes(DrvLib::MMDevice* device, FileSys::File& file)
    {
        const FileSys::UDFLib::UDFFileReader layout(device, &file, nullptr);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
        for (const auto& [first, count] : m_unreadableSectors.Runs())
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto bytes = layout.BytesOfSector(first + static_cast<std::int32_t>(i));
                if (bytes.first < bytes.second)
                    ranges.push_back(bytes);
            }
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<std::uint64_t, std::uint64_t>> joined;
        for (const auto& range : ranges) {
            if (!joined.empty() && range.first <= joined.back().second)
                joined.back().second = std::max(joined.back().second, range.second);
            else
                joined.push_back(range);
        }
        return joined;
    }

    // Deciphered zeros are no zeros: the unreadable bytes are written as
    // zeros once more, in the copy this job made.
    int KeepWithZeros(DrvLib::MMDevice* device, FileSys::File& file)
    {
        const std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges = UnreadableBytes(device, file);
        const KString copy(m_outputPath);
        const int fd = ::open(copy.AnsiStr(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        bool zeroed = fd >= 0;
        const std::vector<std::uint8_t> zeros(kZeroBlockBytes, 0);
        for (const auto& [first, end] : ranges)
            for (std::uint64_t at = first; zeroed && at < end;) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, zeros.size()));
                zeroed = ::pwrite(fd, zeros.data(), n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
                at += n;
            }
        if (fd >= 0)
            ::close(fd);
        if (!zeroed) {
            KRemoveFile(m_outputPath);
            return ErrInvalidPath;
        }
        SetTimesFromTree(m_outputPath, file);
        ++m_unreadable;
        const KString where = ByteRangesText(ranges);
        LogDebugMessage(KString(u"Kept with unreadable bytes zeroed: ") + file.GetPath() + u" (" + where + u")", 1,
                        m_callbacks);
        if (m_callbacks)
            m_callbacks->OnVerifyError(file.GetPath(), where);
        return ErrNone;
    }

    // Plain or only encrypted data (which keeps its size): the file's bytes
    // as the producer reads and deciphers them.
    int ImportPlainFile(DrvLib::MMDevice* device, FileSys::File& file)
    {
        KFile out;
        if (!OpenOutput(out))
            return ErrInvalidPath;
        if (m_fromImage)
            return CopyInPieces(device, file, out, kImagePieceBytes);
        // A file of one read needs no reader thread: starting one per file
        // would cost more than the copy on a disc of many small files.
        if (file.GetSize() <= kProducerReadBytes)
            return CopyInPieces(device, file, out, kProducerReadBytes);
        return RunProducer(device, file, out, [&](KCircularBuffer& ring) { return CopyBytes(ring, out, file); });
    }

    // Reads and writes the file a piece at a time on this thread.
    int CopyInPieces(DrvLib::MMDevice* device, FileSys::File& file, KFile& out, std::uint32_t pieceBytes)
    {
        // Read over whole before it is written: never cleared. The reader is
        // told the piece's size as its room, so a piece of another size gets
        // its own buffer.
        if (!m_piece || m_pieceBytes != pieceBytes) {
            m_piece = std::make_unique_for_overwrite<std::uint8_t[]>(pieceBytes);
            m_pieceBytes = pieceBytes;
        }
        std::uint8_t* bytes = m_piece.get();
        FileSys::UDFLib::UDFFileReader reader(device, &file, new CountingReaderFactory(m_unreadableSectors));
        const BlowfishKey* key = Key();
        const std::uint64_t size = file.GetSize();
        bool written = true;
        for (std::uint64_t at = 0; written && at < size && !m_abort;) {
            const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(size - at, pieceBytes));
            // Each piece but a short last one is a whole number of cipher
            // chunks, so each starts at one.
            if (reader.Read(bytes, n, pieceBytes) != std::int64_t(n))
                return ErrGeneral;
            if (key)
                Readers::DecryptChunks(bytes, n, *key);
            written = WriteOut(out, bytes, n);
            at += n;
        }
        out.Close();
        if (m_abort)
            return ErrAbortedByUser;
        return written ? ErrNone : static_cast<int>(ErrGeneral);
    }

    int CopyBytes(KCircularBuffer& ring, KFile& out, FileSys::File& file)
    {
        const std::uint64_t size = file.GetSize();
        std::uint64_t written = 0;
        while (written < size && !m_abort) {
            // Written from the ring in place, a whole read at a time.
            const std::uint8_t* data = nullptr;
            const int got = ring.Peek(data, kProducerReadBytes);
            if (got <= 0)
                break;
            const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint32_t(got), size - written));
            if (!WriteOut(out, data, take))
                break;
            ring.Release(std::uint32_t(got));
            written += take;
        }
        return written == size ? ErrNone : static_cast<int>(ErrGeneral);
    }

    // Compressed data: the output is made only once the index was read; the
    // blocks come through the ring in their stored order and the import
    // succeeds only when every source byte the index promises came back.
    int ImportCompressedFile(DrvLib::MMDevice* device, FileSys::File& file)
    {
        Readers::StoredIndex index;
        RecordedBytes stored(device, file, m_unreadableSectors);
        if (const int refused = Readers::ReadStoredIndex(stored, Key(), index))
            return refused;
        KFile out;
        if (!OpenOutput(out))
            return ErrInvalidPath;
        return RunProducer(device, file, out, [&](KCircularBuffer& ring) { return InflateBlocks(ring, out, index); });
    }

    int InflateBlocks(KCircularBuffer& ring, KFile& out, const Readers::StoredIndex& index)
    {
        std::vector<std::uint8_t> stored;
        std::vector<std::uint8_t> plain;
        std::uint64_t written = 0;
        // The index was checked: the blocks follow each other from the start.
        for (const Readers::StoredBlock& block : index.blocks) {
            if (m_abort)
                break;
            stored.resize(block.storedBytes);
            if (ring.Read(stored.data(), block.storedBytes, true) != static_cast<int>(block.storedBytes))
                break;
            const auto expected = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(Readers::kCompressBlockBytes, index.sourceBytes - written));
            if (!Readers::InflateBlock(stored.data(), block.storedBytes, expected, plain) ||
                !WriteOut(out, plain.data(), expected))
                break;
            written += expected;
        }
        return written == index.sourceBytes ? ErrNone : static_cast<int>(ErrGeneral);
    }

    // Reads the file on a producer thread into a ring the consumer takes
    // from; the consumer's result, 138 after an abort.
    template <class Consume>
    int RunProducer(DrvLib::MMDevice* device, FileSys::File& file, KFile& out, Consume consume)
    {
        if (!m_ring) {
            m_ring = std::make_unique<KCircularBuffer>();
            m_ring->Allocate(kRingBytes);
        }
        KCircularBuffer& ring = *m_ring;
        ring.Restart();
        FileProducer producer(device, file, ring, Key(), m_unreadableSectors);
        KThreadAttributes attributes;
        attributes.SetPriority(KThreadAttributes::MaxPriority - 5);
        if (!producer.Start(attributes))
            return ErrGeneral;
        const int result = consume(ring);
        ring.Abort();
        producer.Join();
        out.Close();
        return m_abort ? static_cast<int>(ErrAbortedByUser) : result;
    }

    // The key of an encrypted disc, null for a plain one.
    const BlowfishKey* Key()
    {
        if (!IsEncrypted())
            return nullptr;
        if (!m_keyReady) {
            // The key is the password's bytes as the writer took them.
            const char* password = m_request.password.Utf8Str();
            BlowfishSetKey(m_key, static_cast<int>(std::strlen(password)),
                           reinterpret_cast<const unsigned char*>(password));
            m_keyReady = true;
        }
        return &m_key;
    }

    bool WriteOut(KFile& out, const std::uint8_t* bytes, std::uint32_t n)
    {
        if (out.Write(bytes, n) != int(n)) {
            m_writeFailed = true;
            return false;
        }
        out.Flush();
        m_written += n;
        Progress();
        return true;
    }

    // Each report crosses to the host's thread, so one is made per whole
    // percent: a folder of many small files would otherwise wait on the
    // host once per file.
    void Progress()
    {
        const int percent = m_total > 0 ? static_cast<int>(m_written * 100 / m_total) : 0;
        if (!m_callbacks || (percent == m_reportedPercent && m_written < m_total))
            return;
        m_reportedPercent = percent;
        m_callbacks->SetProgress(m_total > 0 ? static_cast<float>(m_written / m_total) : 0.0f, 0, 0, m_written,
                                 m_total);
    }

    ImportFileRequest m_request;
    CallBacks* m_callbacks;
    int m_signature = 0;
    int m_unreadable = 0;
    UnreadableCounter m_unreadableSectors;
    bool m_writeFailed = false;
    bool m_outputMade = false;
    KString m_outputPath;
    bool m_topLevel = false;
    double m_written = 0;
    int m_reportedPercent = -1;
    BlowfishKey m_key{};
    bool m_keyReady = false;
    bool m_fromImage = false;
    // Kept from file to file: the ring of the large ones, the piece of the
    // others.
    std::unique_ptr<KCircularBuffer> m_ring;
    std::unique_ptr<std::uint8_t[]> m_piece;
    std::uint32_t m_pieceBytes = 0;
};

} // namespace

std::unique_ptr<ITask> CreateImportFileTask(const ImportFileRequest& request, CallBacks* callbacks)
{
    return std::make_unique<ImportFileTask>(request, callbacks);
}

} // namespace Projects
