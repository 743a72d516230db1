// The signed-bytes cursor: chunks of the ranges of a byte-range record from memory or from the
// document's file, never outside a memory buffer; the digest of all of it, checked by openssl;
// and the handler-operation routine.
#include "SigTestSupport.h"

#include "RizOre/SigDict/SigErrors.h"

#include "HostTestCore.h"
#include "HostTestRecords.h"

#include <TarvTelvorHFT.h>

#include <unistd.h>
#include <vector>

namespace {

using namespace sigtest;

// Builds byte-range records by hand and runs the cursor, the digest and the data source over them.
// A record holds its reading position (rangeIndex and offset) beside its ranges, so one
// ReadByteRangeChunk call continues where the last stopped, until it answers 0. RewindByteRange
// starts it over, and a digest leaves it at the start. Without a stream the chunks point into the
// caller's buffer; with one, the buffer receives what is read from the file.
class ByteRangeCursor : public SigTest {
protected:
    // The record borrows the bytes of data, which must outlive it and must not be resized. The
    // stream stays null, which selects reading from memory.
    ByteRangeRecord Memory(std::string& data, std::initializer_list<std::pair<int, int>> ranges) {
        ByteRangeRecord r{};
        r.size = sizeof(ByteRangeRecord);
        r.buffer = reinterpret_cast<uint8_t*>(data.data());
        r.bufferSize = static_cast<int32_t>(data.size());
        // For a range that runs backwards the length wraps: {250, 200} gives 4294967246. The tests
        // pass one or two ranges; a count of four is refused by the reader.
        for (auto [start, end] : ranges)
            r.ranges[r.rangeCount++] = {start, end, static_cast<uint32_t>(end - start)};
        return r;
    }
    // Every chunk as (offset into data, length), until the cursor answers 0.
    std::vector<std::pair<long, int>> Chunks(ByteRangeRecord& r, int32_t wanted,
                                             const std::string& data) {
        std::vector<std::pair<long, int>> out;
        uint8_t* p = nullptr;
        int32_t n = 0;
        // The limit of 100 chunks ends the loop if the cursor never does; p is then still set and
        // the check below fails. A chunk without a pointer is noted as offset -1.
        while (ReadByteRangeChunk(&r, wanted, &p, &n) && out.size() < 100)
            out.emplace_back(p ? p - reinterpret_cast<const uint8_t*>(data.data()) : -1, n);
        // With the answer 0 the cursor has to reset both outputs, not leave those of the last
        // chunk.
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(n, 0);
        return out;
    }
};

using ChunkList = std::vector<std::pair<long, int>>;

TEST_F(ByteRangeCursor, MemoryModeHandsOutPointersIntoTheRangesOnly) {
    std::string data(300, 'x');
    ByteRangeRecord r = Memory(data, {{0, 100}, {200, 300}});
    // The 8096 wanted bytes exceed both ranges, and still there are two chunks: one never reaches
    // across the gap from 100 to 200.
    EXPECT_EQ(Chunks(r, 8096, data), (ChunkList{{0, 100}, {200, 100}}));
    uint8_t* p = nullptr;
    int32_t n = 0;
    EXPECT_EQ(ReadByteRangeChunk(&r, 8096, &p, &n), 0u); // again: still the end
    // The index rests at the number of ranges and does not run on with further calls.
    EXPECT_EQ(r.rangeIndex, 2);
    RewindByteRange(&r);
    // A range of 100 bytes is cut into 30, 30, 30 and 10; the short rest is handed out as it is,
    // not filled up from the next range.
    EXPECT_EQ(
        Chunks(r, 30, data),
        (ChunkList{
            {0, 30}, {30, 30}, {60, 30}, {90, 10}, {200, 30}, {230, 30}, {260, 30}, {290, 10}}));
    RewindByteRange(nullptr);
}

TEST_F(ByteRangeCursor, RecordsThatCannotBeReadAnswerZero) {
    std::string data(300, 'x');
    struct Case {
        const char* name;
        std::function<void(ByteRangeRecord&)> change;
    };
    // Each change breaks one thing in a valid record. The limits are exact: an end of 301 is one
    // past the 300 bytes, and a bufferSize of 299 is one short of the end of range 1.
    const Case cases[] = {
        {"no range", [](ByteRangeRecord& r) { r.rangeCount = 0; }},
        {"four ranges", [](ByteRangeRecord& r) { r.rangeCount = 4; }},
        {"an empty range 0", [](ByteRangeRecord& r) { r.ranges[0].end = r.ranges[0].start; }},
        {"an empty range 1", [](ByteRangeRecord& r) { r.ranges[1].end = 200; }},
        {"a negative start", [](ByteRangeRecord& r) { r.ranges[0].start = -8; }},
        {"an end past the buffer", [](ByteRangeRecord& r) { r.ranges[0].end = 301; }},
        {"a buffer shorter than the ranges", [](ByteRangeRecord& r) { r.bufferSize = 299; }},
        {"no buffer", [](ByteRangeRecord& r) { r.buffer = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteRangeRecord r = Memory(data, {{0, 100}, {200, 300}});
        c.change(r);
        // Start values that no answer would give, so the checks after the loop hold only if the
        // cursor wrote to both outputs, even when its very first call answers 0.
        uint8_t* p = reinterpret_cast<uint8_t*>(1);
        int32_t n = 7;
        // The first range may still be readable; the broken one never is.
        while (ReadByteRangeChunk(&r, 8096, &p, &n))
            ASSERT_TRUE(p && p >= r.buffer && p + n <= r.buffer + 300);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(n, 0);
    }
    ByteRangeRecord r = Memory(data, {{0, 100}});
    uint8_t* p = nullptr;
    int32_t n = 0;
    EXPECT_EQ(ReadByteRangeChunk(nullptr, 8096, &p, &n), 0u);
    // The record is valid here; a wanted size of zero or less is enough for the answer 0.
    EXPECT_EQ(ReadByteRangeChunk(&r, 0, &p, &n), 0u);
    EXPECT_EQ(ReadByteRangeChunk(&r, -1, &p, &n), 0u);
    // A range end before its start, in range 1 of a record whose range 0 is fine.
    ByteRangeRecord back = Memory(data, {{0, 100}, {250, 200}});
    // Not even the 100 good bytes of range 0 are handed out, so a backward range is noticed before
    // the first chunk.
    EXPECT_EQ(Chunks(back, 8096, data), ChunkList{});
}

TEST_F(ByteRangeCursor, DigestsMatchOpensslAndLeaveTheRecordRewound) {
    std::string data;
    // The shifted term makes the pattern repeat after 8192 bytes instead of 256, so that bytes
    // taken from a wrong place are more likely to change the digest.
    for (int i = 0; i < 50000; ++i)
        data.push_back(static_cast<char>(i * 7 + (i >> 5)));
    ByteRangeRecord r = Memory(data, {{0, 17000}, {20000, 50000}});
    // The expected input is 17000 + 30000 bytes; the 3000 bytes between the ranges must not enter
    // the digest.
    std::string signedBytes = data.substr(0, 17000) + data.substr(20000);
    const std::pair<int32_t, const char*> kinds[] = {
        {1, "MD5"}, {2, "SHA1"}, {3, "SHA256"}, {4, "SHA384"}, {5, "SHA512"}, {6, "RIPEMD160"}};
    for (auto [kind, name] : kinds) {
        SCOPED_TRACE(name);
        // 64 bytes hold the longest digest, SHA512. Both arrays start zeroed because the
        // comparison below covers all 64, also behind a shorter digest.
        uint8_t out[64] = {};
        ASSERT_EQ(RizOreHFT_DigestByteRange(&r, out, kind), 1u);
        EXPECT_EQ(Hex(out, DigestKindSize(kind)), Hex(Digest(signedBytes, name)));
        EXPECT_EQ(r.offset, 0);
        EXPECT_EQ(r.rangeIndex, 0);
        uint8_t again[64] = {};
        ASSERT_EQ(RizOreHFT_DigestByteRange(&r, again, kind), 1u);
        EXPECT_EQ(Hex(again, 64), Hex(out, 64));
    }
    uint8_t out[64];
    // 0 and 7 are the neighbours of the valid kinds 1 to 6.
    EXPECT_EQ(RizOreHFT_DigestByteRange(&r, out, 0), 0u);
    EXPECT_EQ(RizOreHFT_DigestByteRange(&r, out, 7), 0u);
    EXPECT_EQ(RizOreHFT_DigestByteRange(&r, nullptr, 2), 0u);
    EXPECT_EQ(RizOreHFT_DigestByteRange(nullptr, out, 2), 0u);
}

TEST_F(ByteRangeCursor, StreamModeReadsTheFileAndAFailingReadFailsTheDigest) {
    std::string path = Copy("form.pdf", "doc.pdf");
    std::string data = ReadFile(path);
    TarvFile file = nullptr;
    ASSERT_EQ(tarv::host::fs::OpenFile(tarv::host::fs::DiskFileSys(), path, kTarvFileRead, &file),
              0);
    std::vector<uint8_t> buffer(kSignedBytesChunk);
    uint8_t* chunk = buffer.data();
    ByteRangeRecord r{};
    r.size = sizeof(ByteRangeRecord);
    r.stream = file;
    // With a stream the buffer is only working space: every chunk starts at the same address and
    // overwrites the one before, so the loop has to copy the bytes before it reads on.
    r.buffer = chunk;
    r.bufferSize = 100; // caps every chunk
    r.rangeCount = 2;
    r.ranges[0] = {0, 250, 250};
    // The third field is 0 here, yet the range is expected to be read to the end of the file:
    // start and end decide.
    r.ranges[1] = {400, static_cast<int32_t>(data.size()), 0};
    uint8_t* p = nullptr;
    int32_t n = 0;
    std::string read;
    while (ReadByteRangeChunk(&r, kSignedBytesChunk, &p, &n)) {
        ASSERT_EQ(p, chunk);
        ASSERT_LE(n, 100);
        read.append(reinterpret_cast<char*>(p), static_cast<size_t>(n));
    }
    EXPECT_TRUE(read == data.substr(0, 250) + data.substr(400));
    uint8_t out[64];
    r.bufferSize = kSignedBytesChunk;
    // The loop left the record at its end and nothing rewinds it here, so the digest itself must
    // begin at the first range.
    ASSERT_EQ(RizOreHFT_DigestByteRange(&r, out, 3), 1u);
    EXPECT_EQ(Hex(out, 32), Hex(Digest(read, "SHA256")));
    // A range past the end of the file reads short: no data, and the digest fails.
    r.ranges[1].end = static_cast<int32_t>(data.size()) + 10;
    EXPECT_EQ(RizOreHFT_DigestByteRange(&r, out, 3), 0u);
    // The valid end is restored first, so that the failing host read is the only reason for the
    // next 0.
    r.ranges[1].end = static_cast<int32_t>(data.size());
    tarv::host::Host::Get().FailEntry("TelvorHFT", TarvTelvor::kStreamRead, 0x400A0001);
    EXPECT_EQ(RizOreHFT_DigestByteRange(&r, out, 3), 0u);
    // The record is rewound after a failed digest as well.
    EXPECT_EQ(r.offset, 0);
    tarv::host::fs::CloseFile(file);
}

// A document of several MiB: the digest reads its ranges from the file in blocks of 1 MiB (one
// host read per block), and once the file is cut shorter the digest fails and the data source
// says so, without a crash.
TEST_F(ByteRangeCursor, StreamModeReadsLargeBlocksAndAFileCutShorterFailsTheDigest) {
    const std::string path = Path("large.bin");
    std::string data;
    for (long i = 0; data.size() < (5u << 20) + 1234; ++i)
        data += std::to_string(i * 7919) + " ";
    WriteFile(path, data);
    TarvFile file = nullptr;
    ASSERT_EQ(tarv::host::fs::OpenFile(tarv::host::fs::DiskFileSys(), path, kTarvFileRead, &file),
              0);
    std::vector<uint8_t> buffer(kSignedBytesChunk);
    ByteRangeRecord r{};
    r.size = sizeof(ByteRangeRecord);
    r.stream = file;
    r.buffer = buffer.data();
    r.bufferSize = kSignedBytesChunk;
    r.rangeCount = 2;
    const int32_t gap = 3 << 20, size = static_cast<int32_t>(data.size());
    r.ranges[0] = {0, gap - 100, static_cast<uint32_t>(gap - 100)};
    r.ranges[1] = {gap, size, static_cast<uint32_t>(size - gap)};
    auto& host = tarv::host::Host::Get();
    // The host keeps counting across calls, so only the difference belongs to this digest.
    const uint64_t before = host.CallCount("TelvorHFT", TarvTelvor::kStreamRead);
    uint8_t out[64];
    ASSERT_EQ(RizOreHFT_DigestByteRange(&r, out, 3), 1u);
    EXPECT_EQ(Hex(out, 32), Hex(Digest(data.substr(0, gap - 100) + data.substr(gap), "SHA256")));
    // Each range is read in whole chunks: one host call per chunk.
    const auto chunks = [](int32_t bytes) { return (bytes + kSignedBytesChunk - 1) / kSignedBytesChunk; };
    // The division rounds up. With 1 MiB chunks, 3 MiB - 100 bytes take three reads and the second
    // range, a little over 2 MiB, takes three more; a read that filled up across the gap would
    // change the sum.
    EXPECT_EQ(host.CallCount("TelvorHFT", TarvTelvor::kStreamRead) - before,
              static_cast<uint64_t>(chunks(gap - 100) + chunks(size - gap)));

    // Range 0 is still complete in the file, while only 10 bytes of range 1 remain.
    ASSERT_EQ(truncate(path.c_str(), gap + 10), 0);
    EXPECT_EQ(RizOreHFT_DigestByteRange(&r, out, 3), 0u);
    CByteRangeDataSource source(&r);
    size_t got = 0;
    // HasMore must turn false after a failed read, or this loop would not end; Failed then tells
    // the failure from a normal end.
    while (source.HasMore())
        got += source.Next(1u << 30).Size();
    EXPECT_TRUE(source.Failed());
    // Range 0 offers gap - 100 bytes and the file has 10 more of range 1, so no more than gap - 90
    // real bytes exist.
    EXPECT_LE(got, static_cast<size_t>(gap));
    tarv::host::fs::CloseFile(file);
}

TEST_F(ByteRangeCursor, HandlerOperationsBeginWithTheHandlersAnswerAndEndOnce) {
    HandlerCallRecord call;
    // Without a handler record nothing is begun and no end is owed.
    EXPECT_EQ(CallHandlerOperation(call, nullptr, nullptr, nullptr, 3, 0, false, 0), 0);
    EXPECT_FALSE(call.active);
    EXPECT_TRUE(handler->operations.empty());
    EXPECT_EQ(CallHandlerOperation(call, nullptr, &handler->rec, handler.get(), 4, 0, true, 0), 1);
    EXPECT_TRUE(call.active);
    EndHandlerOperation(call);
    // The first end clears the call, so a second one does not reach the handler: the list holds a
    // single -4.
    EndHandlerOperation(call);
    EXPECT_EQ(handler->operations, (std::vector<int32_t>{4, -4}));
    // With 0 the handler declines. The call stays inactive, so no end may follow.
    handler->opt.beginResult = 0;
    EXPECT_EQ(CallHandlerOperation(call, nullptr, &handler->rec, handler.get(), 3, 0, true, 0), 0);
    EXPECT_FALSE(call.active);
    // A negative answer is not returned but thrown, with the handler's number in the text.
    handler->opt.beginResult = -9;
    try {
        CallHandlerOperation(call, nullptr, &handler->rec, handler.get(), 3, 0, true, 0);
        ADD_FAILURE() << "no failure";
    } catch (const general_error& e) {
        EXPECT_EQ(ErrorText(e), "test handler failure -9");
    }
}

} // namespace
