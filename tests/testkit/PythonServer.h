// A test server written in Python, run on 127.0.0.1: the script prints the
// port it listens on as its first line, then serves until it is killed,
// which happens when this object goes.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class PythonServer {
public:
    // script: a path below the source tree; arguments follow it.
    PythonServer(const std::string& script, const std::vector<std::string>& arguments)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            ADD_FAILURE() << "no pipe for the test server";
            return;
        }
        const std::string path = std::string(KORVANE_SOURCE_DIR) + "/" + script;
        std::vector<std::string> words{"python3", path};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            execv("/usr/bin/python3", argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        m_output = pipeEnds[0];
        std::string line;
        pollfd entry{m_output, POLLIN, 0};
        char c = 0;
        while (line.find('\n') == std::string::npos && poll(&entry, 1, 10000) == 1 && read(m_output, &c, 1) == 1)
            line += c;
        m_port = static_cast<std::uint16_t>(std::atoi(line.c_str()));
        if (m_port == 0)
            ADD_FAILURE() << "the test server " << script << " did not start";
    }
    ~PythonServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
    }
    PythonServer(const PythonServer&) = delete;
    PythonServer& operator=(const PythonServer&) = delete;

    std::uint16_t Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::uint16_t m_port = 0;
};
