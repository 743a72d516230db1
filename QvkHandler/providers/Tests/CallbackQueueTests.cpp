// The callback queue the network service schedules its work through: entries run round robin;
// an entry that removes itself while it runs is unlinked when it returns; the queue's end
// runs the entries until the service has removed them.
#include "CallbackQueue.h"

#include <gtest/gtest.h>
#include <TestHost.h>

#include <string>
#include <vector>

namespace {

struct Log {
    Qvkline::CallbackQueue* queue = nullptr;
    std::vector<std::string> runs;
    uint32_t self = 0;
    int removeAfter = -1; // runs of "b" before it removes itself
};

void A(void* data) {
    static_cast<Log*>(data)->runs.push_back("a");
}

void B(void* data) {
    auto& log = *static_cast<Log*>(data);
    log.runs.push_back("b");
    if (log.removeAfter >= 0 && --log.removeAfter < 0) log.queue->Remove(log.self);
}

class Queue : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
};

TEST_F(Queue, EntriesRunRoundRobinAndRemoveThemselves) {
    Log log;
    Qvkline::CallbackQueue q;
    log.queue = &q;
    TarvEFSCallbackQueue* face = q.Interface();
    const uint32_t a = face->add(face->self, &A, &log);
    log.self = face->add(face->self, &B, &log);
    log.removeAfter = 1;
    for (int i = 0; i < 5; ++i)
        q.RunOne();
    EXPECT_EQ(log.runs, (std::vector<std::string>{"a", "b", "a", "b", "a"}));
    EXPECT_EQ(q.Size(), 1u);
    face->remove(face->self, a);
    EXPECT_FALSE(q.RunOne());
    face->remove(face->self, 12345); // unknown handles are ignored
}

TEST_F(Queue, TheEndRunsTheEntriesUntilTheyAreRemoved) {
    Log log;
    {
        Qvkline::CallbackQueue q;
        log.queue = &q;
        log.self = q.Add(&B, &log);
        log.removeAfter = 2;
    }
    EXPECT_EQ(log.runs.size(), 3u);
}

} // namespace
