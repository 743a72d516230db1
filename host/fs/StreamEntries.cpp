// The read-stream entries of "TarvSupport": streams over files, memory and procedures.
#include "FileSystem.h"

#include "core/Host.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace tarv::host::fs {
namespace {

// Reads the file from its start with its own position; once the file is closed, reads raise.
struct FileStream : TarvStreamRec {
    TarvFile file;
    // Handed to pread, which leaves the descriptor's own offset alone, so this stream and other
    // users of the same file do not move each other.
    off_t position = 0;
    explicit FileStream(TarvFile f) : file(f) {}
    size_t Read(void* buffer, size_t count) override {
        TarvFileRec& f = FileRec(file);
        size_t done = 0;
        while (done < count) {
            ssize_t n = pread(f.fd, static_cast<char*>(buffer) + done, count - done, position);
            if (n < 0 && errno == EINTR) continue;
            // A read error ends the loop just as the end of the file does: the caller gets the
            // bytes read so far.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
            position += n;
        }
        return done;
    }
};

// Reads straight from the caller's memory, which is not copied and must stay valid for as long as
// the stream is read. position never passes length, so length - position cannot wrap.
struct MemStream : TarvStreamRec {
    const char* bytes;
    size_t length, position = 0;
    MemStream(const void* b, size_t n) : bytes(static_cast<const char*>(b)), length(n) {}
    size_t Read(void* buffer, size_t count) override {
        size_t n = std::min(count, length - position);
        // An empty stream may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (n) std::memcpy(buffer, bytes + position, n);
        position += n;
        return n;
    }
};

// Pulls its bytes from the caller's procedure. The record is copied, state is passed along
// untouched, and release, where given, runs when the stream is destroyed.
struct ProcStream : TarvStreamRec {
    TarvProcStreamRec rec;
    void* state;
    // Once the procedure has answered 0 or less it is not asked again.
    bool ended = false;
    ProcStream(const TarvProcStreamRec& r, void* s) : rec(r), state(s) {}
    ~ProcStream() override {
        if (rec.release) rec.release(state);
    }
    size_t Read(void* buffer, size_t count) override {
        size_t done = 0;
        while (done < count && !ended) {
            // The procedure counts in 32 bits, so a larger request is cut here and the loop asks
            // for the rest.
            size_t ask = std::min<size_t>(count - done, INT32_MAX);
            int32_t n =
                rec.read(static_cast<char*>(buffer) + done, static_cast<int32_t>(ask), state);
            if (n <= 0) {
                ended = true;
                break;
            }
            // An answer above what was asked counts as what was asked, so done stays within count:
            // asked for 10, an answer of 12 adds 10.
            done += std::min<size_t>(static_cast<size_t>(n), ask);
        }
        return done;
    }
};

TarvStream OpenFileStream(TarvFile file, int16_t) {
    FileRec(file);
    return AddStream(std::make_unique<FileStream>(file));
}

TarvStream OpenMemStream(const void* bytes, int32_t length) {
    if (length < 0 || (length > 0 && !bytes)) BadHandle();
    return AddStream(std::make_unique<MemStream>(bytes, static_cast<size_t>(length)));
}

TarvStream OpenProcStream(const TarvProcStreamRec* record, void* state) {
    if (!record || record->size < offsetof(TarvProcStreamRec, reserved1) || !record->read)
        BadHandle();
    return AddStream(std::make_unique<ProcStream>(*record, state));
}

// Returns whole items, though the bytes of a broken last item have left the stream too: 10 bytes
// got with an itemSize of 4 give 2.
int32_t StreamRead(TarvStream stream, void* buffer, int32_t itemSize, int32_t count) {
    TarvStreamRec& s = StreamRec(stream);
    if (itemSize < 0 || count < 0) BadHandle();
    // Multiplied in 64 bits, as 65536 items of 65536 bytes would overflow 32.
    int64_t want = static_cast<int64_t>(itemSize) * count;
    // Also keeps an itemSize of 0 away from the division at the end.
    if (want == 0) return 0;
    if (!buffer) BadHandle();
    size_t got = 0;
    while (got < static_cast<size_t>(want)) {
        size_t n = s.Read(static_cast<char*>(buffer) + got, static_cast<size_t>(want) - got);
        if (n == 0) break;
        got += n;
    }
    return static_cast<int32_t>(got / static_cast<size_t>(itemSize));
}

void StreamClose(TarvStream stream) {
    if (stream) CloseStream(stream);
}

void Install(Host& h) {
    using namespace TarvFiles;
    const char* t = "TarvSupport";
    h.Define<&OpenFileStream>(t, kOpenFileStream);
    h.Define<&OpenMemStream>(t, kOpenMemStream);
    h.Define<&OpenProcStream>(t, kProcStream);
    h.Define<&StreamRead>(t, kStreamRead);
    h.Define<&StreamClose>(t, kStreamClose);
}

const HostModule module("TarvSupport streams", &Install);

} // namespace
} // namespace tarv::host::fs
