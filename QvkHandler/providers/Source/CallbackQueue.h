// The queue through which the host's network service schedules its work on the transport's
// thread: a ring of (procedure, data) entries run one at a time, round robin.  Removing the
// entry that is running only marks it; it is unlinked when its run returns.
#pragma once
#include <TarvInetAxesHFT.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qvkline {

class CallbackQueue {
public:
    CallbackQueue();
    CallbackQueue(const CallbackQueue&) = delete;
    CallbackQueue& operator=(const CallbackQueue&) = delete;
    // Runs the entries until the service has removed them all (at most kDrainRuns runs).
    ~CallbackQueue();

    static constexpr int kDrainRuns = 10000;

    TarvEFSCallbackQueue* Interface() { return &face_; }
    uint32_t Add(TarvEFSQueueProc proc, void* data);
    void Remove(uint32_t handle);
    // Runs the current entry and moves on; false when the queue is empty.
    bool RunOne();
    size_t Size() const;

private:
    struct Entry {
        uint32_t handle;
        TarvEFSQueueProc proc;
        void* data;
        bool removed;
    };
    void Purge();

    std::vector<Entry> entries_;
    size_t next_ = 0;
    uint32_t lastHandle_ = 0;
    uint32_t running_ = 0;
    TarvEFSCallbackQueue face_;
};

} // namespace Qvkline
