/*
 * Represents the named streams of a file as a directory of stream files that the file carries as
 * an attribute. BuildStreamDirectory makes one from a listing. Both clone overrides go through
 * CloneStreams, so a copy made through either base is the same.
 */
#include "engine/filesys/StreamDirectory.h"

namespace FileSys {

namespace {

FileTimes TimesNow()
{
    FileTimes times;
    times.SetNow();
    return times;
}

} // namespace

StreamDirectory::StreamDirectory() : DirectoryImpl(TimesNow(), kAttributeDirectory) {}

std::unique_ptr<StreamDirectory> StreamDirectory::CloneStreams() const
{
    // The constructor stamps the new directory with the current time; the source directory's own
    // times are not carried over.
    auto copy = std::make_unique<StreamDirectory>();
    for (const FSObject* stream : *this)
        copy->AddChild(stream->GetName(), stream->Clone());
    CopyAttributes(*this, *copy);
    return copy;
}

std::unique_ptr<IAttribute> StreamDirectory::Clone() const
{
    return CloneStreams();
}

std::unique_ptr<FSObject> StreamDirectory::CloneObject() const
{
    return CloneStreams();
}

std::unique_ptr<StreamDirectory> BuildStreamDirectory(const KString& sourcePath, const std::vector<StreamInfo>& streams)
{
    std::unique_ptr<StreamDirectory> directory;
    for (const StreamInfo& stream : streams) {
        if (stream.name == u"::$DATA")
            continue;
        // ":abc:$DATA" is cut at its last colon to ":abc", then loses the leading colon and
        // becomes "abc". The source path below keeps the full form.
        KString name = stream.name;
        const int lastColon = name.ReverseFind(u':');
        if (lastColon >= 0)
            name.Truncate(lastColon);
        name.TrimLeft(u':');
        // Made at the first named stream, so a list with none gives null instead of an empty
        // directory.
        if (!directory)
            directory = std::make_unique<StreamDirectory>();
        directory->AddChild(name, NewFile(sourcePath + stream.name, TimesNow(), 0, stream.size));
    }
    return directory;
}

std::unique_ptr<StreamDirectory> ReadStreamDirectory(const KString& sourcePath)
{
    // Host files here have a single unnamed data stream: nothing to list.
    (void)sourcePath;
    return nullptr;
}

void AttachStreamDirectory(File& file, const KString& sourcePath)
{
    std::unique_ptr<StreamDirectory> streams = ReadStreamDirectory(sourcePath);
    // Leaving before the removal keeps a stream directory the file already has.
    if (!streams)
        return;
    file.RemoveAttribute(&kStreamDirectoryKey);
    file.SetAttribute(&kStreamDirectoryKey, std::move(streams));
}

} // namespace FileSys
