/*
 * Reads and writes whole console lines and looks for Esc without making a running job wait.
 * EscWatch takes the terminal out of line mode and EscPressed drains the bytes that are waiting;
 * ordinary keys among them go to g_typedAhead, which ReadLine uses up before it reads stdin. The
 * saved settings and the changed flag belong to the whole process, so only one EscWatch may live
 * at a time.
 */
#include "tools/data/tarnix/TarnixConsole.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Tarnix {

void Console::Write(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void Console::WriteLine(const std::string& text)
{
    Write(text + "\n");
}

namespace {

// Keys the Esc watch read while looking for Esc: they belong to the next
// line read, as they would have without the watch.
std::string g_typedAhead;

} // namespace

std::string Console::ReadLine()
{
    std::string line;
    const auto end = g_typedAhead.find_first_of("\r\n");
    if (end != std::string::npos) {
        line = g_typedAhead.substr(0, end);
        g_typedAhead.erase(0, end + 1);
        return line;
    }
    line.swap(g_typedAhead);
    // getline empties the string it fills, so it gets one of its own: typed-ahead "ab" and a read
    // "cd" give "abcd".
    std::string rest;
    if (!std::getline(std::cin, rest))
        return line;
    line += rest;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

namespace {

termios g_saved;
volatile std::sig_atomic_t g_modeChanged = 0;

void RestoreTerminal()
{
    if (g_modeChanged) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
        g_modeChanged = 0;
    }
}

void RestoreAndReraise(int signalNumber)
{
    RestoreTerminal();
    // The default action must be back before the raise, or the signal would come to this handler
    // again instead of ending the process.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void InstallRestorers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(RestoreTerminal);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signalNumber, RestoreAndReraise);
}

} // namespace

EscWatch::EscWatch()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0)
        return;
    InstallRestorers();
    termios raw = g_saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both at zero, read returns at once even when no byte is waiting.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
        return;
    // Set only after the switch has worked, because RestoreTerminal does nothing while this is 0.
    g_modeChanged = 1;
    m_active = true;
}

EscWatch::~EscWatch()
{
    if (m_active)
        RestoreTerminal();
}

bool EscWatch::EscPressed()
{
    if (!m_active)
        return false;
    bool pressed = false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
        unsigned char keys[64];
        const ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            if (keys[i] != 0x1B) {
                g_typedAhead += static_cast<char>(keys[i]);
                continue;
            }
            // A lone ESC is the key; ESC followed by '[' or 'O' starts the
            // sequence of a cursor or function key, which ends with a byte
            // from '@' to '~'.
            const bool sequence = i + 1 < count && (keys[i + 1] == '[' || keys[i + 1] == 'O');
            if (!sequence) {
                pressed = true;
                continue;
            }
            // Stops on the closing byte, which the outer ++i then passes: for ESC [ A at index 0,
            // i becomes 2 and 'A' (0x41) ends the skip.
            for (i += 2; i < count && !(keys[i] >= 0x40 && keys[i] <= 0x7E); ++i) {
            }
        }
    }
    return pressed;
}

} // namespace Tarnix
