// web_test_server.py on 127.0.0.1, plain or with a throw-away certificate
// no system trusts; it logs each path it was asked for.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/testkit/PythonServer.h"
#include "tests/testkit/TempDir.h"

// Members are declared in the order they depend on each other: m_log is a path inside m_dir, and
// because m_server comes after m_dir it is destroyed before that folder object is.
class WebTestServer {
public:
    explicit WebTestServer(bool tls = false) : m_log(m_dir.File("requests.txt"))
    {
        std::vector<std::string> arguments{m_log};
        if (tls) {
            const std::string cert = m_dir.File("cert.pem"), key = m_dir.File("key.pem");
            // -nodes leaves the key without a passphrase and -subj supplies the name, so openssl
            // runs without prompting.
            const std::string command =
                "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + key + "' -out '" +
                cert + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0)
                ADD_FAILURE() << "openssl could not make a test certificate";
            arguments.push_back(cert);
            arguments.push_back(key);
        }
        m_server = std::make_unique<PythonServer>("tests/launcher/web_test_server.py", arguments);
        // Built last because the port comes from the server object.
        m_base = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_server->Port());
    }

    // The address of a path on this server.
    std::string Url(const std::string& path) const { return m_base + path; }
    // Reads the log afresh on each call, one entry per line; a log that cannot be opened gives an
    // empty list.
    std::vector<std::string> Requests() const
    {
        std::ifstream in(m_log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    TempDir m_dir;
    std::string m_log;
    std::unique_ptr<PythonServer> m_server;
    std::string m_base;
};
