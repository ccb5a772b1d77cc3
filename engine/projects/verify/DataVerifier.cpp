/*
 * Compares the files of a project tree with their burned copies. Verify locks the medium, collects
 * the drives that can be read, then walks the tree: each source file is read in chunks, and each
 * chunk is held against the same stretch of the copy on every drive, through one BurnedFile per
 * drive. Errors and progress gather in shared members and go out through the callbacks. Abort only
 * sets a flag, which the walk turns into an exception that Verify catches. Verify does not reset
 * counters or targets, so a second call on the same object would carry on from the first.
 */
#include <atomic>
#include <cstring>
#include <string>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/drive/disc/DiscQueries.h"
#include "engine/drive/device/MMDevice.h"
#include "engine/filesys/DiscNames.h"
#include "engine/filesys/FSObject.h"
#include "engine/filesys/udf/UDFBuildAttribs.h"
#include "engine/filesys/udf/UDFFileReader.h"
#include "engine/support/host/EngineText.h"
#include "engine/projects/items/SizeOnDiscAttr.h"
#include "engine/projects/verify/Verifiers.h"
#include "engine/projects/readers/StoredFileDecoder.h"
#include "engine/support/host/CallBacks.h"
#include "engine/support/errors/EngineErrors.h"

namespace Projects {

namespace {

constexpr std::uint32_t kChunkBytes = 32768;
constexpr std::uint32_t kReadyTimeoutMs = 5000;
// The drive string of the image devices, which have no file system to read.
constexpr char16_t kImageDriveString[] = u"#:";

// Unwinds the walk when the verification is aborted; never leaves it.
struct AbortError : std::runtime_error {
    AbortError() : std::runtime_error("user aborted") {}
};

// Gives the progress total. Files without a source path count as 0 because VerifyFile skips them:
// a directory with a sourced file of 100 bytes and a sourceless one of 50 gives 100.
std::uint64_t SourceBytesBelow(const FileSys::FSObject& object)
{
    if (const FileSys::File* file = object.AsFile())
        return file->GetSourcePath().IsEmpty() ? 0 : file->GetSize();
    std::uint64_t total = 0;
    if (const FileSys::Directory* directory = object.AsDirectory())
        for (const FileSys::FSObject* child : *directory)
            total += SourceBytesBelow(*child);
    return total;
}

// The burned copy of one file on one drive, read through its recorded
// extents and decoded when the project stored it in its own format.
class BurnedFile : private Readers::IStoredBytes {
public:
    BurnedFile(DrvLib::MMDevice* drive, FileSys::File* file, bool compressed, const std::vector<unsigned char>& key)
        : m_storedCopy(StoredCopyOf(*file)), m_reader(drive, m_storedCopy ? m_storedCopy.get() : file, nullptr),
          m_size(m_storedCopy ? m_storedCopy->GetSize() : file->GetSize())
    {
        // The choice follows the project-wide settings, not the single file: with no compression
        // and an empty key there is no decoder, and Read passes straight to the reader.
        if (compressed || !key.empty())
            m_decoder = std::make_unique<Readers::StoredFileDecoder>(static_cast<Readers::IStoredBytes&>(*this),
                                                                     compressed, key);
    }

    // Bytes read, 0 at the end, negative when the copy cannot be read.
    std::int64_t Read(std::uint8_t* out, std::uint32_t n)
    {
        return m_decoder ? m_decoder->Read(out, n) : m_reader.Read(out, n);
    }

private:
    std::uint64_t Size() override { return m_size; }
    // Gives the decoder random access to the stored bytes. A short read counts as a failure, so
    // the decoder is not handed a partly filled buffer as good.
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::uint32_t n) override
    {
        m_reader.Seek(static_cast<std::int64_t>(offset));
        return m_reader.Read(out, n) == std::int64_t(n);
    }

    // A file stored in the project's own format takes other bytes on the
    // disc than its source: a stand-in of that size at the same address.
    static std::unique_ptr<FileSys::File> StoredCopyOf(FileSys::File& file)
    {
        const auto* stored = static_cast<const SizeOnDiscAttr*>(file.GetAttribute(&kSizeOnDiscAttrKey));
        if (!stored)
            return nullptr;
        auto copy = FileSys::NewFile(KString(), FileSys::FileTimes(), 0, stored->size);
        copy->SetStartAddress(file.GetStartAddress());
        return copy;
    }

    // Must stay declared before m_reader and m_size, whose initializers use it; it also has to
    // outlive the reader, which was given a raw pointer to it.
    std::unique_ptr<FileSys::File> m_storedCopy;
    FileSys::UDFLib::UDFFileReader m_reader;
    // The size of the bytes on the disc, which differs from the source size when a stored copy
    // exists.
    std::uint64_t m_size;
    std::unique_ptr<Readers::StoredFileDecoder> m_decoder;
};

class DataVerifier : public IVerifier {
public:
    DataVerifier(FileSys::FSObject* root, int naming, CallBacks* callbacks, bool compressed, const KString& password)
        : m_root(root), m_naming(naming), m_callbacks(callbacks), m_compressed(compressed),
          m_totalBytes(root ? SourceBytesBelow(*root) : 0)
    {
        // The key is the password's UTF-8 bytes without the terminator, so an empty password gives
        // an empty key, which means not encrypted.
        const char* key = password.Utf8Str();
        m_key.assign(key, key + std::char_traits<char>::length(key));
    }

    bool Verify(DrvLib::MMDevice* device) override
    {
        if (m_callbacks)
            m_callbacks->OnStartVerify();
        device->LockMedium(true);
        FindTargets(device);
        // With no usable drive, or a root that is not a directory, the walk is skipped, but
        // OnVerifyDone still follows.
        if (!m_targets.empty() && m_root && m_root->AsDirectory()) {
            m_source.resize(kChunkBytes);
            m_burned.resize(kChunkBytes);
            try {
                VerifyDirectory(*m_root->AsDirectory(), u"\\");
            } catch (const AbortError&) {
            }
            m_source = {};
            m_burned = {};
        }
        device->LockMedium(false);
        if (m_callbacks)
            m_callbacks->OnVerifyDone(m_errors);
        // True also after an abort or with differences found; the outcome reaches the caller only
        // through the callbacks.
        return true;
    }

    void Abort() override { m_abort = true; }

private:
    struct Target {
        DrvLib::MMDevice* drive;
        KString letter;
    };

    // Splits a device that groups several drives into its members, so each one is checked by
    // itself. Image devices are passed over without an error. A drive that does not become ready
    // in time costs one error and is left out, while the others are still verified.
    void FindTargets(DrvLib::MMDevice* device)
    {
        std::vector<DrvLib::MMDevice*> drives;
        if (auto* members = dynamic_cast<DrvLib::IDeviceMembers*>(device))
            for (int i = 0; i < members->GetMemberCount(); ++i)
                drives.push_back(&members->GetMember(i));
        else
            drives.push_back(device);
        for (DrvLib::MMDevice* drive : drives) {
            if (drive->GetDescriptor().driveString == kImageDriveString)
                continue;
            KString letter;
            drive->GetDriveLetter(letter);
            if (drive->TestUnitReady(kReadyTimeoutMs))
                m_targets.push_back({drive, letter});
            else
                Report(letter, ErrBurnedNotReadable);
        }
    }

    void Report(const KString& name, int code)
    {
        // Counted before the callback test, so the total is right without callbacks too.
        ++m_errors;
        if (m_callbacks)
            m_callbacks->OnVerifyError(name, EngineText(m_callbacks, code));
    }

    void CheckAbort()
    {
        if (m_abort)
            throw AbortError();
    }

    // The name only goes into the path shown in callbacks; the data is read through the File
    // object. A code outside the three cases throws.
    KString NameOf(const FileSys::FSObject& object) const
    {
        switch (m_naming) {
        case kVerifyUDFNames: return FileSys::UDFLib::GetUDFName(object);
        case kVerifyJolietNames: return FileSys::GetJolietName(object);
        case kVerifyISONames: return FileSys::GetISOName(object);
        default: throw std::runtime_error("invalid file system code");
        }
    }

    // Two passes, so a directory's own files are all verified before any subdirectory is entered.
    // The path ends in a backslash at each level, which lets the name be appended directly: file B
    // in directory A becomes \A\B.
    void VerifyDirectory(FileSys::Directory& directory, const KString& path)
    {
        for (FileSys::FSObject* child : directory)
            if (child->AsFile()) {
                VerifyFile(*child->AsFile(), path + NameOf(*child));
                CheckAbort();
            }
        for (FileSys::FSObject* child : directory)
            if (FileSys::Directory* sub = child->AsDirectory()) {
                VerifyDirectory(*sub, path + NameOf(*child) + u"\\");
                CheckAbort();
            }
    }

    void VerifyFile(FileSys::File& file, const KString& path)
    {
        const KString& sourcePath = file.GetSourcePath();
        if (sourcePath.IsEmpty())
            return;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> source(std::fopen(sourcePath.Utf8Str(), "rb"), &std::fclose);
        if (!source) {
            Report(sourcePath, ErrSourceNotReadable);
            return;
        }
        struct Open {
            std::unique_ptr<BurnedFile> copy;
            KString path;
        };
        // Holds one open copy for each drive, so the source is read once however many drives there
        // are. BurnedFile sits behind a pointer because its decoder refers back to it, and its
        // address must not change when the vector grows.
        std::vector<Open> copies;
        for (const Target& target : m_targets) {
            copies.push_back(
                {std::make_unique<BurnedFile>(target.drive, &file, m_compressed, m_key), target.letter + path});
            if (m_callbacks)
                m_callbacks->OnVerifyFile(copies.back().path);
        }

        // A source of 40000 bytes gives chunks of 32768, 7232 and 0, and a matching copy must
        // return the same three counts.
        for (;;) {
            const std::size_t got = std::fread(m_source.data(), 1, kChunkBytes, source.get());
            // Added once per chunk, not per drive, to match m_totalBytes. The source is read to
            // its end even after all copies were dropped, which keeps the progress of later files
            // right.
            m_bytesDone += got;
            for (Open& open : copies) {
                if (!open.copy)
                    continue;
                CheckAbort();
                if (m_callbacks)
                    m_callbacks->SetProgress(m_totalBytes ? float(double(m_bytesDone) / double(m_totalBytes)) : 1.0f, 0,
                                             0, double(m_bytesDone), double(m_totalBytes));
                // At the source's end the copy must end too: one more read
                // finds a copy that is longer than its source.
                const std::int64_t read = open.copy->Read(m_burned.data(), kChunkBytes);
                // The count is tested first, so memcmp runs only when the burned buffer holds that
                // many fresh bytes. A negative result never equals the count, so an unreadable
                // copy is reported as different. Dropping the copy limits this to one error per
                // file and drive.
                if (read != std::int64_t(got) || std::memcmp(m_source.data(), m_burned.data(), got) != 0) {
                    Report(open.path, ErrBurnedDiffers);
                    open.copy.reset();
                }
            }
            // Tested after the copies, so that the round with no source bytes still checks their
            // ends.
            if (got == 0)
                break;
        }
    }

    FileSys::FSObject* m_root;
    int m_naming;
    CallBacks* m_callbacks;
    bool m_compressed;
    std::vector<unsigned char> m_key;
    // Atomic so that Abort can be called from another thread while Verify runs.
    std::atomic<bool> m_abort{false};
    int m_errors = 0;
    std::uint64_t m_totalBytes;
    std::uint64_t m_bytesDone = 0;
    std::vector<Target> m_targets;
    std::vector<std::uint8_t> m_source;
    std::vector<std::uint8_t> m_burned;
};

} // namespace

// The tree and the callbacks are kept as raw pointers and must outlive the verifier; a null root
// leaves nothing to compare.
std::unique_ptr<IVerifier> CreateDataVerifier(FileSys::FSObject* root, int naming, CallBacks* callbacks,
                                              bool compressed, const KString& password)
{
    return std::make_unique<DataVerifier>(root, naming, callbacks, compressed, password);
}

} // namespace Projects
