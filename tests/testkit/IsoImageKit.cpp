/*
 * Turns a host folder into a directory tree, lays the tree out as an ISO or UDF session and writes
 * that session to an image file. The tree goes through LayOutSession or LayOutUdfSession, which
 * fill a FileSysImage with the file system's sectors and one HostFileItem per placed file.
 * WriteImageFile then writes the sectors and copies the file contents straight from the host. The
 * source files must therefore stay in place and unchanged until it returns. Addresses count
 * sectors of 2048 bytes.
 */
#include "tests/testkit/IsoImageKit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/support/text/Utf8.h"

using namespace FileSys;

namespace {

// A source path for a file item, leaving no narrow copy on the tree's
// string (that would count as the builder's memory).
std::string SourcePathOf(const File& file)
{
    const KString& path = file.GetSourcePath();
    return Utf16ToUtf8String(path.WideStr(), static_cast<std::size_t>(path.GetLength()));
}

FileTimes TimesOf(const struct stat& st)
{
    return FileTimes(st.st_mtime, st.st_mtime, st.st_atime);
}

// Adds folders and regular files, recursively. Because lstat does not follow symbolic links, a
// link is neither folder nor regular file here and is left out, which also rules out endless
// loops. An entry that cannot be examined is skipped.
void AddFolder(Directory& into, const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat st {};
        if (lstat(entry.path().c_str(), &st) != 0)
            continue;
        const KString name = KString::FromUtf8(entry.path().filename().c_str());
        if (S_ISDIR(st.st_mode)) {
            auto sub = NewDirectory(TimesOf(st), 0);
            // Filled before the move, since the parent owns the subfolder afterwards and sub is
            // empty.
            AddFolder(*sub, entry.path());
            into.AddChild(name, std::move(sub));
        } else if (S_ISREG(st.st_mode)) {
            into.AddChild(name, NewFile(KString::FromUtf8(entry.path().c_str()), TimesOf(st), 0,
                                        static_cast<std::uint64_t>(st.st_size)));
        }
    }
}

// Gives files consecutive sectors from next on and leaves next at the first free one: an item of 3
// sectors placed at 30 moves it to 33. A directory's own files come before those of its
// subfolders.
void PlaceFiles(Directory& directory, std::uint32_t& next, FileSysImage& image)
{
    for (FSObject* child : directory) {
        if (File* file = child->AsFile()) {
            file->SetStartAddress(next);
            auto item = std::make_unique<HostFileItem>(SourcePathOf(*file), file->GetSize(), next);
            // The sector count has to be read before the item is moved into the image.
            next += static_cast<std::uint32_t>(item->GetSectorCount());
            image.AddItem(std::move(item));
        }
    }
    for (FSObject* child : directory)
        if (Directory* sub = child->AsDirectory())
            PlaceFiles(*sub, next, image);
}

bool AllZero(const std::uint8_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

// Copies the data regions of a source into the image at offset.
bool CopyData(int out, const HostFileItem& item, std::vector<char>& buffer, std::string& error)
{
    const int in = open(item.path.c_str(), O_RDONLY);
    if (in < 0) {
        error = "cannot open " + item.path;
        return false;
    }
    // Widened before the multiplication, as 32 bits would overflow for images of 4 GiB and more.
    // Start sector 100 becomes byte 204800.
    const off_t base = static_cast<off_t>(item.start) * 2048;
    const off_t size = static_cast<off_t>(item.size);
    off_t at = 0;
    bool ok = true;
    while (ok && at < size) {
        off_t data = lseek(in, at, SEEK_DATA);
        // The seek fails when only a hole is left before the end. That is no error: skipped ranges
        // read as zeros in the image, because the file was emptied and then extended.
        if (data < 0 || data >= size)
            break;
        off_t hole = lseek(in, data, SEEK_HOLE);
        // Cut to the size known at layout, so a source that has grown since cannot spill into the
        // next file's sectors.
        if (hole < 0 || hole > size)
            hole = size;
        for (off_t pos = data; pos < hole;) {
            // The kernel copies without a trip through this process when it
            // can; otherwise through the buffer.
            off_t from = pos;
            off_t to = base + pos;
            // With offsets passed by pointer the file positions stay put. The call may copy less
            // than asked, so the loop continues from pos.
            ssize_t n = copy_file_range(in, &from, out, &to, static_cast<std::size_t>(hole - pos), 0);
            if (n > 0) {
                pos += n;
                continue;
            }
            const std::size_t want = static_cast<std::size_t>(std::min<off_t>(hole - pos, buffer.size()));
            n = pread(in, buffer.data(), want, pos);
            // Reading nothing means the source is shorter than at layout, and counts as a failure
            // just like a short write.
            if (n <= 0 || pwrite(out, buffer.data(), static_cast<std::size_t>(n), base + pos) != n) {
                error = "cannot copy " + item.path;
                ok = false;
                break;
            }
            pos += n;
        }
        at = hole;
    }
    close(in);
    return ok;
}

} // namespace

// A folder that cannot be opened surfaces as an exception from directory_iterator, not as a null
// result.
std::unique_ptr<Directory> TreeFromHostFolder(const std::string& folder)
{
    struct stat st {};
    stat(folder.c_str(), &st);
    auto root = NewDirectory(TimesOf(st), 0);
    AddFolder(*root, folder);
    return root;
}

// Each area's size fixes the start of the next, so the order of calls matters. With 2 volume
// descriptors the path tables start at 18; 4 sectors of them put the directories at 22, and 3
// directory sectors put the first file at 25. The builder must describe the same tree as root.
// Returns the sector after the last file.
std::uint32_t LayOutSession(ISOLib::ISOBuilder& builder, Directory& root, FileSysImage& image)
{
    image.Reset();
    image.SetHeadStart(0);
    const std::uint32_t pathTables = 16 + static_cast<std::uint32_t>(builder.GetVolumeDescriptorCount());
    builder.SetPathTableStart(pathTables);
    const std::uint32_t directories = pathTables + builder.GetPathTableSectors();
    builder.SetDirectoryStart(directories);
    std::uint32_t next = directories + builder.GetDirectorySectors();
    PlaceFiles(root, next, image);
    builder.SetVolumeSpace(next);
    // Comes last, when the files have their start addresses and the volume size is set.
    builder.WriteTo(image);
    return next;
}

bool WriteImageFile(const FileSysImage& image, std::uint32_t totalSectors, const std::string& path, std::string& error)
{
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        error = "cannot create " + path;
        return false;
    }
    bool ok = ftruncate(out, static_cast<off_t>(totalSectors) * 2048) == 0;
    // The map's sectors from first on, as far as the map holds them, in
    // runs of written sectors; returns the end of the area.
    std::vector<std::uint8_t> run;
    auto writeArea = [&](std::uint32_t first) {
        std::uint32_t lba = first;
        std::uint32_t runStart = first;
        auto flush = [&] {
            if (ok && !run.empty() &&
                pwrite(out, run.data(), run.size(), static_cast<off_t>(runStart) * 2048) !=
                    static_cast<ssize_t>(run.size())) {
                error = "cannot write";
                ok = false;
            }
            run.clear();
        };
        for (; ok && lba < totalSectors && image.Contains(lba); ++lba) {
            const std::uint8_t* block = image.Read(lba);
            // A missing or all-zero sector ends the run and stays a hole in the file. A run also
            // ends at 1 MiB, or 512 sectors, which bounds the memory used.
            if (!block || AllZero(block, 2048) || run.size() >= (1u << 20)) {
                flush();
                runStart = lba;
                // A run ended by its size alone still has this sector to store, so only empty
                // sectors are skipped.
                if (!block || AllZero(block, 2048))
                    continue;
            }
            if (run.empty())
                runStart = lba;
            run.insert(run.end(), block, block + 2048);
        }
        // The last run has no later sector to trigger its writing.
        flush();
        return lba;
    };
    const std::uint32_t mapEnd = writeArea(image.GetFirstLBA());
    // Sectors the session keeps after its file data (the tail).
    const std::uint32_t tailStart = image.tailStart();
    if (tailStart != FileSysImage::kNoTail)
        writeArea(tailStart);
    std::vector<char> buffer(1 << 20);
    const BurnItemList& items = image.GetItems();
    for (std::size_t i = 0; ok && i < items.Count(); ++i) {
        // Only a HostFileItem names a host file to copy from, so an item of another kind fails the
        // whole image.
        const auto* item = dynamic_cast<const HostFileItem*>(items.At(i));
        if (!item) {
            error = "unknown item";
            ok = false;
        } else if (item->size > 0 && item->start < mapEnd) {
            // With the map ending at sector 25, a file at 24 is refused, since its data would
            // overwrite file system sectors. Empty files skip these checks and are not opened.
            error =
                "file data at " + std::to_string(item->start) + " overlaps the map ending at " + std::to_string(mapEnd);
            ok = false;
        } else if (item->size > 0 && tailStart != FileSysImage::kNoTail &&
                   item->start + (item->size + 2047) / 2048 > tailStart) {
            // The size is rounded up to whole sectors: 5000 bytes at sector 30 take 3 and end at
            // 33, so a tail at 33 fits and one at 32 does not.
            error =
                "file data at " + std::to_string(item->start) + " runs into the tail at " + std::to_string(tailStart);
            ok = false;
        } else if (item->size > 0) {
            ok = CopyData(out, *item, buffer, error);
        }
    }
    // Closing can report a delayed write error. An earlier error message is kept.
    if (close(out) != 0 && ok) {
        error = "cannot close";
        ok = false;
    }
    return ok;
}

// Appends a folder's own files before going into its subfolders, the same order PlaceFiles uses.
void CollectFilesInTreeOrder(Directory& directory, std::vector<File*>& files)
{
    for (FSObject* child : directory)
        if (File* file = child->AsFile())
            files.push_back(file);
    for (FSObject* child : directory)
        if (Directory* sub = child->AsDirectory())
            CollectFilesInTreeOrder(*sub, files);
}

// The file data is placed first, because both the items and the tail depend on its addresses.
// Returns the sector after the session, which suits WriteImageFile as totalSectors.
std::uint32_t LayOutUdfSession(Directory& root, FileSysImage& image, const UDFLib::UDFBuildParams& params)
{
    image.Reset();
    image.SetHeadStart(0);
    auto builder = UDFLib::CreateUDFBuilder(root, image, params);
    builder->SetRecognitionSequenceLocation(16);
    std::vector<File*> files;
    CollectFilesInTreeOrder(root, files);
    builder->CollectStreamFiles(files);
    // Must precede the loop below, which reads each file's start address for its item.
    builder->PlaceFileData(files);
    for (File* file : files)
        if (file->GetSize() > 0)
            image.AddItem(
                std::make_unique<HostFileItem>(SourcePathOf(*file), file->GetSize(), file->GetStartAddress()));
    // The tail begins at the first sector the file data leaves free, and has to be set before
    // Build.
    image.SetTailStart(builder->GetNextFreeSector());
    builder->Build();
    return image.GetFirstLBA() + static_cast<std::uint32_t>(image.GetSize());
}
