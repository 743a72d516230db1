/*
 * Runs a server program as a child process of a test and waits until its loopback TCP port takes
 * connections. A caller can get a port number first, pass it both to the program's arguments and
 * to the constructor, then read the child's output from peer.log in its folder. The process id is
 * the shared state: -1 means the child has been reaped, so stopping again does nothing.
 */
#include "Peers.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tarv::testing {

namespace {
sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}
} // namespace

// Binding to port 0 lets the kernel choose; getsockname then tells which port it took. Returns -1
// if either call fails.
int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    socklen_t n = sizeof a;
    int port = -1;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

bool Accepts(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

Peer::Peer(std::vector<std::string> argv, std::filesystem::path folder, int port)
    : port_(port), folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    const std::string log = (folder_ / "peer.log").string();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that dies takes its peers along
        // Append mode keeps the output of an earlier peer that used the same folder.
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        if (chdir(folder_.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The wait ends at the first accepted connection, at the child's exit, or after 20 seconds
    // with the child still running.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (Accepts(port_)) return;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Peer::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // With WNOHANG, 0 means still running; after 5 seconds SIGKILL follows, and the blocking
    // waitpid leaves no zombie.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

Peer::~Peer() {
    Stop();
}

std::string Peer::Log() const {
    std::ifstream in(folder_ / "peer.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace tarv::testing
