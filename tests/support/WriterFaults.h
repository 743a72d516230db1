// Faults for tests of file writers: a child process that rewrites a file in a loop is killed
// with SIGKILL at a random moment, and writes past a size limit fail as on a full disk.
#pragma once
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace writerfaults {

// Runs rewrite(n) for n = 1, 2, ... in a child process until it is killed.  The kill comes at
// a random moment up to maxDelayMicros after the file at path has first changed (a loaded
// machine may take long for the child's first rewrite), so that the rounds of a test meet
// the writer at every step of its work.  False when the child ended by itself.
inline bool RewriteUntilKilled(const std::string& path, const std::function<void(int)>& rewrite,
                               std::mt19937& rng, int maxDelayMicros) {
    struct stat before {};
    bool existed = stat(path.c_str(), &before) == 0;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        try {
            for (int n = 1;; ++n)
                rewrite(n);
        } catch (...) {
        }
        _exit(3); // a writer that fails ends by itself, which the caller sees
    }
    for (int waited = 0; waited < 2000; ++waited) {
        struct stat now {};
        if (stat(path.c_str(), &now) == 0 && (!existed || now.st_ino != before.st_ino ||
                                              now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
                                              now.st_mtim.tv_nsec != before.st_mtim.tv_nsec))
            break;
        usleep(5000);
    }
    usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, maxDelayMicros)(rng)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A random source seeded afresh for each run; the seed goes into failure messages.
inline unsigned RunSeed() {
    return static_cast<unsigned>(time(nullptr)) ^ static_cast<unsigned>(getpid());
}

// Limits the size of the files this process writes while it lives (RLIMIT_FSIZE, which holds
// for root too): a write past the limit fails with EFBIG, as one fails on a full disk.
// SIGXFSZ, which such a write also sends, is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit now = old_;
        now.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &now);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

} // namespace writerfaults
