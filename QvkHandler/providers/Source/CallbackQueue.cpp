#include "CallbackQueue.h"

#include "CaughtFailure.h"

#include <HostFrame.h>

#include <algorithm>

namespace Qvkline {

namespace {

uint32_t AddThunk(void* self, TarvEFSQueueProc proc, void* data) {
    return static_cast<CallbackQueue*>(self)->Add(proc, data);
}

void RemoveThunk(void* self, uint32_t handle) {
    static_cast<CallbackQueue*>(self)->Remove(handle);
}

} // namespace

CallbackQueue::CallbackQueue() : face_{this, &AddThunk, &RemoveThunk} {}

CallbackQueue::~CallbackQueue() {
    for (int runs = 0; runs < kDrainRuns && Size() > 0; ++runs) {
        try {
            RunOne();
        } catch (...) {
            // The transfer is over; what its entries raise now changes nothing.
            LogCaughtFailure("CallbackQueue", __LINE__, "running a late callback");
        }
    }
}

uint32_t CallbackQueue::Add(TarvEFSQueueProc proc, void* data) {
    entries_.push_back(Entry{++lastHandle_, proc, data, false});
    return lastHandle_;
}

void CallbackQueue::Remove(uint32_t handle) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.handle == handle; });
    if (it == entries_.end()) return;
    if (handle == running_) {
        it->removed = true;
        return;
    }
    const size_t at = static_cast<size_t>(it - entries_.begin());
    entries_.erase(it);
    if (at < next_) --next_;
}

size_t CallbackQueue::Size() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [](const Entry& e) { return !e.removed; }));
}

void CallbackQueue::Purge() {
    for (size_t i = 0; i < entries_.size();) {
        if (entries_[i].removed) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < next_) --next_;
        } else {
            ++i;
        }
    }
}

bool CallbackQueue::RunOne() {
    Purge();
    if (entries_.empty()) return false;
    if (next_ >= entries_.size()) next_ = 0;
    const Entry e = entries_[next_];
    running_ = e.handle;
    struct Done {
        CallbackQueue& q;
        ~Done() { q.running_ = 0; }
    } done{*this};
    ++next_;
    HX_HOST_CALL("CHTTPTransport", (e.proc(e.data), 0));
    return true;
}

} // namespace Qvkline
