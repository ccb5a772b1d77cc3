// The console as the burner uses it: whole lines in and out, and the Esc
// key looked at without waiting while a burn runs.
#pragma once

#include <string>

namespace Tarnix {

class Console {
public:
    // Writes the text as it stands and flushes.
    static void Write(const std::string& text);
    static void WriteLine(const std::string& text = {});
    // One line without its line break; the end of input reads as an empty
    // line, so the program never waits for a terminal it does not have.
    static std::string ReadLine();
};

// While it lives and stdin is a terminal, the terminal delivers keys at
// once without echo, so EscPressed can look at them. The terminal's own
// settings come back when it ends, at exit and on a terminating signal.
class EscWatch {
public:
    EscWatch();
    ~EscWatch();
    EscWatch(const EscWatch&) = delete;
    EscWatch& operator=(const EscWatch&) = delete;

    // True when Esc was pressed since the last look (never without a terminal).
    bool EscPressed();

private:
    bool m_active = false;
};

} // namespace Tarnix
