#include "engine/support/files/KFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(off_t) == 8, "files need 64-bit offsets");

namespace {

// Keeps the mode letters the C library here understands; drops the hints
// ('t' text, 'S' sequential, 'R' random, 'T', 'D', 'N') it has no use for.
std::string HostMode(const char* mode)
{
    std::string out;
    for (const char* p = mode ? mode : ""; *p; ++p) {
        if (std::strchr("rwa+bx", *p))
            out += *p;
    }
    return out;
}

// A descriptor of the path when it names a regular file, else -1. Without
// O_NONBLOCK opening a FIFO waits for a writer for ever.
int OpenRegularDescriptor(const char* hostPath)
{
    const int fd = *hostPath ? ::open(hostPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    struct stat status {};
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The path's own copy converts it: the conversion is cached inside the
// string, and the caller's may be read by another thread meanwhile.
KString OwnCopy(const KString& path)
{
    return path;
}

} // namespace

KFile::KFile() = default;

KFile::KFile(const KString& path, const char* mode)
{
    Open(path, mode);
}

KFile::~KFile()
{
    CloseStream();
}

bool KFile::Open(const KString& path, const char* mode)
{
    if (!m_open) {
        m_name = path;
        const std::string hostMode = HostMode(mode);
        const char* hostPath = m_name.AnsiStr();
        if (!hostMode.empty() && *hostPath)
            m_stream = std::fopen(hostPath, hostMode.c_str());
        m_open = m_stream != nullptr;
        m_text = hostMode.find('b') == std::string::npos;
        m_writable = hostMode.find_first_of("wa+") != std::string::npos;
    }
    if (m_open)
        return true;
    Abandon();
    return false;
}

bool KFile::MayOpenForReading(const KString& path)
{
    const KString name = OwnCopy(path);
    const char* hostPath = name.AnsiStr();
    // The effective ids, as an open checks them.
    return *hostPath && ::faccessat(AT_FDCWD, hostPath, R_OK, AT_EACCESS) == 0;
}

int KFile::OpenRegularDescriptorForReading(const KString& path)
{
    const KString name = OwnCopy(path);
    const int fd = OpenRegularDescriptor(name.AnsiStr());
    // O_NONBLOCK is the only status flag the open set: clearing every one
    // saves asking for them, a system call per file of a burn.
    if (fd >= 0)
        fcntl(fd, F_SETFL, 0);
    return fd;
}

bool KFile::OpenRegularForReading(const KString& path)
{
    if (m_open)
        return true;
    m_name = path;
    const int fd = OpenRegularDescriptorForReading(m_name);
    if (fd >= 0) {
        m_stream = fdopen(fd, "rb");
        if (!m_stream)
            ::close(fd);
    }
    m_open = m_stream != nullptr;
    m_text = false;
    m_writable = false;
    if (m_open)
        return true;
    Abandon();
    return false;
}

bool KFile::CreateNew(const KString& path)
{
    if (m_open)
        return true;
    m_name = path;
    const char* hostPath = m_name.AnsiStr();
    const int fd = *hostPath ? ::open(hostPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666) : -1;
    if (fd >= 0) {
        m_stream = fdopen(fd, "wb");
        if (!m_stream)
            ::close(fd);
    }
    m_open = m_stream != nullptr;
    m_text = false;
    m_writable = m_open;
    if (m_open)
        return true;
    const int reason = errno;
    Abandon();
    errno = reason;
    return false;
}

int KFile::Seek(std::int64_t offset, int origin)
{
    if (!m_stream)
        return -1;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0)
        return -1;
    return fseeko(m_stream, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

std::int64_t KFile::Tell()
{
    if (!m_stream)
        return -1;
    return ftello(m_stream);
}

std::uint64_t KFile::GetSize()
{
    if (!m_stream)
        return 0;
    // Buffered writes count towards the size.
    if (m_writable)
        std::fflush(m_stream);
    struct stat st;
    if (fstat(fileno(m_stream), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

int KFile::Read(void* buffer, unsigned n)
{
    if (n == 0 || !m_stream || !buffer)
        return 0;
    if (n > INT_MAX)
        n = INT_MAX;
    const std::size_t got = std::fread(buffer, 1, n, m_stream);
    if (got < n && std::ferror(m_stream))
        return -1;
    return static_cast<int>(got);
}

int KFile::Write(const void* buffer, unsigned n)
{
    if (n == 0 || !m_stream || !buffer)
        return 0;
    if (n > INT_MAX)
        n = INT_MAX;
    return static_cast<int>(std::fwrite(buffer, 1, n, m_stream));
}

void KFile::Abandon()
{
    CloseStream();
    m_name.Empty();
}

int KFile::Flush()
{
    if (!m_stream)
        return 0;
    return std::fflush(m_stream) == 0 ? 0 : -1;
}

void KFile::Close()
{
    CloseStream();
    m_name.Empty();
}

void KFile::CloseStream()
{
    if (m_stream)
        std::fclose(m_stream);
    m_stream = nullptr;
    m_open = false;
    m_text = false;
    m_writable = false;
}
