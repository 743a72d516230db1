// The network service's own bounds, driven through its entries as a caller would (a transfer
// opened as a file of its file system, read in 64 KiB pieces through a callback queue of the
// test's): answers past the cap stop with kTarvInetNoMemory and the message that they are
// too large, whatever their framing, against tests/e2e/endless-server.py and the HTTP peer
// tests/support/revocation/http_peer.py on 127.0.0.1; and time-outs of none or of
// 0x7FFFFFFF ms or more are the service's longest, never no limit.
#include "Peers.h"
#include "RevocationPKI.h"
#include "TestFiles.h"
#include "TextHostTest.h"
#include "net/NetService.h"

#include <TarvFileHFT.h>
#include <TarvInetAxesHFT.h>
#include <TarvLimits.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using namespace tarv::host;
using tarv::host::textdate::Entry;
using tarv::host::textdate::FramedHost;
namespace A = TarvInetAxes;

// The caller's callback queue: every entry runs once per round.
class Queue {
public:
    TarvEFSCallbackQueue* Interface() { return &rec_; }
    // Runs from a copy, since a callback may add or remove entries while it runs. The id check
    // against items_ skips an entry that an earlier callback of the same round removed, so its
    // data is not touched after removal; an entry added meanwhile waits for the next round.
    void RunRound() {
        const std::vector<Item> round = items_;
        for (const Item& i : round)
            if (std::any_of(items_.begin(), items_.end(), [&](const Item& x) { return x.id == i.id; }))
                i.proc(i.data);
    }
    bool Empty() const { return items_.empty(); }

private:
    struct Item {
        uint32_t id;
        TarvEFSQueueProc proc;
        void* data;
    };
    // Ids count up from 1 and are answered before the increment, so the first entry gets 1. Remove
    // finds entries by this id.
    static uint32_t Add(void* self, TarvEFSQueueProc proc, void* data) {
        auto& q = *static_cast<Queue*>(self);
        q.items_.push_back(Item{q.next_, proc, data});
        return q.next_++;
    }
    // An id that is not in the queue removes nothing.
    static void Remove(void* self, uint32_t id) {
        auto& items = static_cast<Queue*>(self)->items_;
        items.erase(std::remove_if(items.begin(), items.end(), [&](const Item& i) { return i.id == id; }),
                    items.end());
    }
    std::vector<Item> items_;
    uint32_t next_ = 1;
    // Carries this as the self that Add and Remove cast back. A copied Queue would still point at
    // the original's items, so hand out Interface() from an object that stays in place.
    TarvEFSCallbackQueue rec_{this, &Add, &Remove};
};

struct Outcome {
    size_t bytes = 0; // what reached the caller
    int32_t code = 0; // the last read's service code
    int32_t http = 0;
    bool stopped = true; // false: still reading past four times the cap
};

// What one asynchronous read reports; done turns true only through ReadDone, which Fetch waits
// for.
struct ReadState {
    bool done = false;
    int32_t count = 0, code = 0;
};
// data must be the ReadState given with the read, and still alive when the queue runs the
// callback.
void ReadDone(int32_t count, int32_t code, void* data) {
    auto& s = *static_cast<ReadState*>(data);
    s = ReadState{true, count, code};
}

class NetTransfer : public FramedHost {
protected:
    // One GET of url with the time-outs given (entry 29's whole transfer and connect values).
    Outcome Fetch(const std::string& url, int32_t whole = 30000, int32_t connect = 30000,
                  size_t most = kTarvMaxObjectSize) {
        Queue queue;
        TarvFileSys fs = Entry<A::FileSysProc>("InetAxes", A::kFileSys)();
        // Holds bare pointers to the url's characters and to the queue's interface; both outlive
        // the file, which is closed before Fetch returns.
        TarvEFSOpenData open{sizeof open, url.c_str(), queue.Interface()};
        TarvPath path = Entry<TarvFiles::MakePathProc>("TarvSupport", TarvFiles::kMakePath)(
            fs, Host::Get().Atom("EFSOpenData"), &open, nullptr);
        TarvFile file = nullptr;
        EXPECT_EQ(Entry<TarvFiles::OpenProc>("TarvSupport", TarvFiles::kOpen)(fs, path, 1, &file),
                  kTarvFileOK);
        Entry<TarvFiles::ReleasePathProc>("TarvSupport", TarvFiles::kReleasePath)(fs, path);
        const char* accept[] = {"*/*", nullptr};
        TarvInetConnection c =
            Entry<A::OpenConnectionProc>("InetAxes", A::kOpenConnection)("tests", accept, 0);
        // Only the first value varies with the test; the second stays 0. The time-outs are set on
        // the connection before it is bound to the file and the first read is made.
        const int32_t timeouts[2] = {whole, 0};
        const TarvInetOptions options{sizeof options, timeouts, connect};
        Entry<A::SetOptionsProc>("InetAxes", A::kSetOptions)(c, &options);
        Entry<A::BindConnectionProc>("InetAxes", A::kBindConnection)(file, c);

        Outcome o;
        std::vector<uint8_t> piece(64 << 10);
        for (;;) {
            // A fresh state for each read, so done starts false. It lives on this stack frame, and
            // the loop below does not leave it before the callback has written to it.
            ReadState s;
            EXPECT_EQ(Entry<A::ReadAsyncProc>("InetAxes", A::kReadAsync)(
                          file, piece.data(), static_cast<int32_t>(piece.size()), &ReadDone, &s),
                      0);
            while (!s.done)
                queue.RunRound();
            o.bytes += static_cast<size_t>(s.count);
            o.code = s.code;
            // A piece that is not full ends the answer, as does a code other than 0. With full
            // pieces of 65536 bytes, an answer of 131072 needs a third read, of 0 bytes, to end.
            // Bytes that came with an error are already counted above.
            if (s.code != 0 || static_cast<size_t>(s.count) < piece.size()) break;
            // Keeps a service that ignores its cap from looping here forever on an endless answer;
            // the caller sees stopped as false and fails instead.
            if (o.bytes > 4 * most) {
                o.stopped = false;
                break;
            }
        }
        // Asked while the file is still open, as the status is looked up by its handle.
        o.http = Entry<A::HTTPStatusProc>("InetAxes", A::kHTTPStatus)(file);
        Entry<TarvFiles::CloseProc>("TarvSupport", TarvFiles::kClose)(file);
        Entry<A::CloseConnectionProc>("InetAxes", A::kCloseConnection)(c);
        EXPECT_TRUE(queue.Empty()) << "the transfer left its entry in the queue";
        return o;
    }
};

std::filesystem::path EndlessServer() {
    return std::filesystem::path(TARV_SOURCE_ROOT) / "tests/e2e/endless-server.py";
}

TEST_F(NetTransfer, AnswersPastTheCapStopAndSaySo) {
    // 3145745 bytes: 48 full pieces of 65536 and 17 more, so the cap falls inside a piece and not
    // on its edge.
    constexpr size_t kCap = (size_t{3} << 20) + 17;
    tarv::testing::TempDir endlessFolder, peerFolder;
    const int endlessPort = tarv::testing::FreePort();
    tarv::testing::Peer endless({"/usr/bin/python3", EndlessServer().string(), "http",
                                 std::to_string(endlessPort)},
                                endlessFolder.Path(), endlessPort);
    const int peerPort = tarv::testing::FreePort();
    tarv::testing::Peer peer({"/usr/bin/python3",
                              (tarv::testing::RevocationScripts() / "http_peer.py").string(),
                              std::to_string(peerPort)},
                             peerFolder.Path(), peerPort);
    ASSERT_TRUE(endless.Running() && peer.Running()) << endless.Log() << peer.Log();
    const std::string e = "http://127.0.0.1:" + std::to_string(endlessPort);
    const std::string p = "http://127.0.0.1:" + std::to_string(peerPort);
    // The last three pin the limit: exactly the cap passes, one byte more does not, and an empty
    // answer is a success with 0 bytes.
    struct Case {
        std::string url;
        bool passes;
    } const cases[] = {
        {e + "/unframed", false},       {e + "/chunked", false},
        {e + "/length", false},         {p + "/bytes/" + std::to_string(kCap), true},
        {p + "/bytes/" + std::to_string(kCap + 1), false}, {p + "/bytes/0", true},
    };
    net::SetMaxAnswer(kCap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ::testing::internal::CaptureStderr();
        const Outcome o = Fetch(c.url, 30000, 30000, kCap);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.http, 200);
        EXPECT_LE(o.bytes, kCap) << "no more than the cap reached the caller";
        if (c.passes) {
            EXPECT_EQ(o.code, 0);
            // The expected length is the number after the url's last slash, so /bytes/0 expects 0.
            EXPECT_EQ(o.bytes, std::stoul(c.url.substr(c.url.rfind('/') + 1)));
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(o.code, kTarvInetNoMemory);
            EXPECT_NE(said.find("the answer of " + c.url + " is too large (more than " +
                                std::to_string(kCap) + " bytes)"),
                      std::string::npos)
                << said;
        }
    }
    EXPECT_EQ(net::OpenTransfers(), 0u);
    EXPECT_EQ(net::OpenConnections(), 0u);
}

// Time-outs as the service hands them to the transfer: none, negative (0x80000000 and more as
// unsigned) and 0x7FFFFFFF are its longest, ten minutes, and so is anything longer.
TEST_F(NetTransfer, TimeOutsAreNeverNone) {
    tarv::testing::TempDir folder;
    const int port = tarv::testing::FreePort();
    tarv::testing::Peer peer({"/usr/bin/python3",
                              (tarv::testing::RevocationScripts() / "http_peer.py").string(),
                              std::to_string(port)},
                             folder.Path(), port);
    ASSERT_TRUE(peer.Running()) << peer.Log();
    constexpr long kLongest = 10 * 60 * 1000;
    // Values on both sides of the limit: 600001 is kept as 600000, while 600000, 5000 and 1500
    // stay as given.
    struct Case {
        int32_t given;
        long kept;
    } const cases[] = {{0, kLongest},           {-1, kLongest},       {INT32_MIN, kLongest},
                       {INT32_MAX, kLongest},   {kLongest + 1, kLongest}, {kLongest, kLongest},
                       {5000, 5000},            {1500, 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // Each value is tried once as the whole time-out and once as the connect one, with 30000
        // for the other. No kept value equals 30000, so swapped bounds would show: 5000 as whole
        // must give boundMs 5000 and connectBoundMs 30000.
        for (bool whole : {true, false}) {
            const Outcome o = Fetch("http://127.0.0.1:" + std::to_string(port) + "/bytes/10",
                                    whole ? c.given : 30000, whole ? 30000 : c.given);
            EXPECT_EQ(o.code, 0);
            EXPECT_EQ(o.bytes, 10u);
            // The newest exchange is the one Fetch just finished, so this must be read before
            // another Fetch.
            const net::Exchange& last = net::Exchanges().back();
            EXPECT_EQ(whole ? last.boundMs : last.connectBoundMs, c.kept) << (whole ? "whole" : "connect");
            EXPECT_EQ(whole ? last.connectBoundMs : last.boundMs, 30000);
        }
    }
}

} // namespace
