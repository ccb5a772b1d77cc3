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

StreamDirectory::StreamDirectory() : DirectoryImpl(TimesNow(), kAttributeDirectory)
{
}

StreamDirectory* StreamDirectory::Clone() const
{
    auto* copy = new StreamDirectory();
    for (const FSObject* stream : m_children)
        copy->AddChild(stream->GetName(), stream->Clone());
    CopyAttributes(*this, *copy);
    return copy;
}

StreamDirectory* BuildStreamDirectory(const KString& sourcePath, const std::vector<StreamInfo>& streams)
{
    StreamDirectory* directory = nullptr;
    for (const StreamInfo& stream : streams) {
        if (stream.name == u"::$DATA")
            continue;
        KString name = stream.name;
        const int lastColon = name.ReverseFind(u':');
        if (lastColon >= 0)
            name.Truncate(lastColon);
        name.TrimLeft(u':');
        if (!directory)
            directory = new StreamDirectory();
        directory->AddChild(name, NewFile(sourcePath + stream.name, TimesNow(), 0, stream.size));
    }
    return directory;
}

StreamDirectory* ReadStreamDirectory(const KString& sourcePath)
{
    // Host files here have a single unnamed data stream: nothing to list.
    (void)sourcePath;
    return nullptr;
}

void AttachStreamDirectory(File& file, const KString& sourcePath)
{
    StreamDirectory* streams = ReadStreamDirectory(sourcePath);
    if (!streams)
        return;
    file.RemoveAttribute(&kStreamDirectoryKey);
    file.SetAttribute(&kStreamDirectoryKey, streams);
}

} // namespace FileSys
