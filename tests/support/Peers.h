// Network peers of the tests: programs started on 127.0.0.1 with a free port and a folder of
// their own, stopped by their process id.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarv::testing {

// A port nobody listens on at the moment.
int FreePort();

class Peer {
public:
    // Starts argv in folder (its standard output and error go to folder/peer.log) and waits
    // until it accepts connections on port (at most 20 s).
    Peer(std::vector<std::string> argv, std::filesystem::path folder, int port);
    ~Peer(); // SIGTERM, then SIGKILL after 5 s; waits for it
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Running() const { return pid_ > 0; }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    void Stop();
    std::string Log() const;

private:
    pid_t pid_ = -1;
    int port_;
    std::filesystem::path folder_;
};

// Whether something accepts connections on 127.0.0.1:port.
bool Accepts(int port);

} // namespace tarv::testing
