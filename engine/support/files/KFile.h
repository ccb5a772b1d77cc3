#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/support/text/KString.h"

// A file over a C library stream, opened by an engine path (converted to
// UTF-8 for the system). Offsets are 64-bit. A mode without 'b' opens the
// file in text mode: line reads then drop the CR of a CR LF line end; no
// other translation happens, so writers that need CR LF write it.
class KFile {
public:
    KFile();
    // Opens at once; check GetHandle() for the result.
    KFile(const KString& path, const char* mode);
    virtual ~KFile();

    KFile(const KFile&) = delete;
    KFile& operator=(const KFile&) = delete;

    // Opens a closed file; an open file stays as it is. True when open.
    virtual bool Open(const KString& path, const char* mode);
    // Opens a closed file for binary reading only when the path names a
    // regular file: a FIFO, socket or device is refused without waiting
    // for a peer. True when open.
    bool OpenRegularForReading(const KString& path);
    // Opens a closed file for binary writing only when it makes a new
    // entry: an existing file or symbolic link is left alone, never
    // followed (errno EEXIST). True when open.
    bool CreateNew(const KString& path);
    // Whether the system lets this process open the path for reading, asked
    // without opening it: one system call where an open and a close are
    // three, for a caller that already knows the path names a regular file.
    static bool MayOpenForReading(const KString& path);
    // What OpenRegularForReading opens, as a bare descriptor (-1 when it
    // would fail) for a caller that reads by position and closes it itself:
    // no stream to set up and tear down per file.
    static int OpenRegularDescriptorForReading(const KString& path);
    // origin: 0 start, 1 current, 2 end. 0, or -1 on failure.
    virtual int Seek(std::int64_t offset, int origin);
    // -1 when the position cannot be read.
    virtual std::int64_t Tell();
    // 0 when there is no open file or its status cannot be read.
    virtual std::uint64_t GetSize();
    // The bytes read; -1 when fewer than n came and the stream reports an
    // error (the end of the file alone is not an error).
    virtual int Read(void* buffer, unsigned n);
    // The bytes written; a write error shows as a short count.
    virtual int Write(const void* buffer, unsigned n);
    // Closes without caring about the result and forgets the name.
    virtual void Abandon();
    // 0, or -1 when buffered data could not be written.
    virtual int Flush();
    virtual void Close();

    std::FILE* GetHandle() const { return m_stream; }
    const KString& GetName() const { return m_name; }
    bool IsOpen() const { return m_open; }
    void Rewind() { Seek(0, 0); }

protected:
    bool IsTextMode() const { return m_text; }

private:
    void CloseStream();

    std::FILE* m_stream = nullptr;
    bool m_open = false;
    bool m_text = false;
    bool m_writable = false;
    KString m_name;
};
