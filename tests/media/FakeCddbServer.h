// The test CDDB server (fake_cddb_server.py) run on 127.0.0.1 at a port the
// system picks, with a script of its replies; killed when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/testkit/PythonServer.h"
#include "tests/testkit/TempDir.h"

// How the server answers. Replies are keyed by the start of the command
// line; each list is used in turn and its last reply repeats.
struct CddbScript {
    std::optional<std::string> greeting = "200 fake CDDBP server ready\r\n";
    std::vector<std::pair<std::string, std::vector<std::string>>> replies = {
        {"cddb hello", {"200 Hello and welcome\r\n"}},
        {"proto", {"201 OK, CDDB protocol level now: 6\r\n"}},
        {"discid", {"200 Disc ID is 7a0b8b0a\r\n"}},
        {"cddb query", {"200 rock 7a0b8b0a Artist / Album\r\n"}},
    };
    int chunk = 0; // bytes per packet, 0: whole replies

    CddbScript& Set(const std::string& command, std::vector<std::string> answers)
    {
        for (auto& r : replies)
            if (r.first == command) {
                r.second = std::move(answers);
                return *this;
            }
        replies.emplace_back(command, std::move(answers));
        return *this;
    }
};

inline std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

class FakeCddbServer {
public:
    explicit FakeCddbServer(const CddbScript& script)
        : m_log(m_dir.File("received.txt")), m_server("tests/media/fake_cddb_server.py", Start(script))
    {
    }

    std::uint16_t Port() const { return m_server.Port(); }
    // The command lines the server received, each ended by a line feed.
    std::string Received() const
    {
        std::ifstream in(m_log, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::vector<std::string> Start(const CddbScript& script)
    {
        std::ostringstream json;
        json << "{\"greeting\": " << (script.greeting ? JsonString(*script.greeting) : "null")
             << ", \"chunk\": " << script.chunk << ", \"replies\": {";
        for (std::size_t i = 0; i < script.replies.size(); ++i) {
            json << (i ? ", " : "") << JsonString(script.replies[i].first) << ": [";
            for (std::size_t j = 0; j < script.replies[i].second.size(); ++j)
                json << (j ? ", " : "") << JsonString(script.replies[i].second[j]);
            json << "]";
        }
        json << "}}";
        return {m_dir.Write("script.json", json.str()), m_log};
    }

    TempDir m_dir;
    std::string m_log;
    PythonServer m_server;
};
