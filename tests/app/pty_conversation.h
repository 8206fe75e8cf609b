// A conversation with lanvora on a pseudo-terminal, as a user at a terminal
// holds it: the menus' end-to-end tests drive the program through it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport.h"

namespace menu_pty {

constexpr const char* kPause = "Press the Enter key to continue.";
constexpr const char* kMenuPrompt = "enter selection: ";

// One answer, typed once `prompt` has been shown.
struct Step {
    std::string prompt;
    std::string answer;
};

// The answers of the port settings dialogue ("Configure Port Settings"):
// `frame_size` for the frame size, every other value kept.
inline std::vector<Step> port_settings_answers(const std::string& frame_size) {
    std::vector<Step> steps{{"Frame_Size (", frame_size}};
    for (const char* prompt :
         {"LOCAL_Administered_Address_MAC [", "Port_Wake_On_LAN_Option [", "Port_PXE_Enable (", "Flow_Control (",
          "Health_Monitoring (", "Max_Jumbo_Buffers (", "Receive_Buffer_Size (", "Transmit_Buffer_Size ("})
        steps.push_back({prompt, ""});
    return steps;
}

struct Conversation {
    int exit_code = -1;
    std::string out;        // everything the terminal showed
    size_t unanswered = 0;  // steps the program never asked for
};

// Runs lanvora on a fresh pseudo-terminal (its controlling terminal, no
// echo, output as written) and holds the conversation: each step's answer
// goes once its prompt has appeared after the previous answer, and every
// pause in between is ended with Enter. When the steps are done the input
// ends. A program that neither writes nor ends for a minute is killed.
inline Conversation converse(const std::string& sim_root, const std::string& cwd, const std::vector<Step>& steps) {
    Conversation c;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return c;
    const std::string slave_path = ::ptsname(master);
    {
        const int slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        ::tcgetattr(slave, &t);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(slave, TCSANOW, &t);
        ::close(slave);
    }
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LANVORA_SIM_ROOT=", 17) != 0) env_text.emplace_back(*e);
    env_text.push_back("LANVORA_SIM_ROOT=" + sim_root);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = testsupport::bin_dir() + "/lanvora";
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t fa;
    ::posix_spawn_file_actions_init(&fa);
    // Opened after the new session begins, the terminal becomes its own.
    ::posix_spawn_file_actions_addopen(&fa, 0, slave_path.c_str(), O_RDWR, 0);
    ::posix_spawn_file_actions_adddup2(&fa, 0, 1);
    ::posix_spawn_file_actions_adddup2(&fa, 0, 2);
    ::posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &fa, &attr, argv, envp.data());
    ::posix_spawnattr_destroy(&attr);
    ::posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) {
        ::close(master);
        return c;
    }

    auto type = [&](const std::string& line) {
        const std::string text = line + "\n";
        (void)!::write(master, text.data(), text.size());
    };
    size_t seen = 0;  // output up to here has been answered
    size_t next = 0;  // the next step
    bool ended = false;
    for (;;) {
        // Answer whatever the output shows since the last answer, in order.
        for (;;) {
            const size_t pause = c.out.find(kPause, seen);
            const size_t prompt = next < steps.size() ? c.out.find(steps[next].prompt, seen) : std::string::npos;
            if (pause != std::string::npos && (prompt == std::string::npos || pause < prompt)) {
                seen = pause + std::strlen(kPause);
                type("");
            } else if (prompt != std::string::npos) {
                seen = prompt + steps[next].prompt.size();
                type(steps[next++].answer);
            } else {
                break;
            }
        }
        if (next == steps.size() && !ended) {
            // End of input, as a user's Ctrl-D on an empty line.
            const char eof = '\x04';
            (void)!::write(master, &eof, 1);
            ended = true;
        }
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;  // the program and its terminal are gone
        c.out.append(buf, static_cast<size_t>(n));
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    c.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    c.unanswered = steps.size() - next;
    return c;
}

}  // namespace menu_pty
