#pragma once

#include "engine/support/files/KFile.h"

// A KFile with text lines. Text goes to and comes from the file as UTF-8.
class KStdioFile : public KFile {
public:
    using KFile::KFile;

    // 0, or -1 when the stream failed.
    virtual int WriteString(const char16_t* text);
    virtual int WriteString(const char* text);
    virtual int WriteString(const KString& text);
    // One line without its line feed (and, in text mode, without the CR
    // before it). False when nothing was left to read.
    virtual bool ReadLine(KString& line);
    // At most size - 1 units, the line feed kept (in text mode a CR LF
    // comes back as a line feed); always terminated. False when nothing
    // was read.
    virtual bool ReadLine(char16_t* buffer, int size);
    virtual bool ReadLine(char* buffer, int size);

private:
    // The next byte; in text mode a CR LF pair comes back as one LF.
    int NextByte();
    bool EndRead(bool gotSomething);
    // The bounded line reads: take(lead byte, out, room, first) stores the
    // character that starts with the byte and returns the units stored, or
    // 0 to leave it for the next call.
    template <class Unit, class Take>
    bool ReadBounded(Unit* buffer, int size, Take take);
};
