// The direct POST of a URL post request through the host's internet table and file system:
// the URL-encoded body in one write ended by a write of no bytes, then the reply read in
// chunks and dropped while the status stays 200, 202 or 204.
#include "PostInternal.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvFileHFT.h>
#include <TarvInetAxesHFT.h>

#include <string>

namespace {

constexpr int32_t kReadWrite = 3;
constexpr int32_t kConnectionFlags = 5;
constexpr int32_t kTimeoutMs = 30000;
constexpr int32_t kChunk = 2048;
const char* const kAgent = "Mozilla/3.0 (compatible; Tarvix 9.0)";

bool Accepted(int32_t status) {
    return status == 200 || status == 202 || status == 204;
}

template <class F> F Inet(TarvInetAxes::Entry n) {
    return HostEntry<F>(gInetAxesHFT, n);
}
template <class F> F Files(TarvFiles::Entry n) {
    return HostEntry<F>(gTarvSupportHFT, n);
}

// What the post holds; whatever was opened is given back however it ends.
struct Exchange {
    TarvInetConnection connection = nullptr;
    TarvFileSys fs = nullptr;
    TarvPath path = nullptr;
    TarvFile file = nullptr;
    ~Exchange() {
        WithHostFrame(
            [&] {
                if (file) Files<TarvFiles::CloseProc>(TarvFiles::kClose)(file);
            },
            [](uint32_t) {});
        WithHostFrame(
            [&] {
                if (path) Files<TarvFiles::ReleasePathProc>(TarvFiles::kReleasePath)(fs, path);
            },
            [](uint32_t) {});
        WithHostFrame(
            [&] {
                if (connection)
                    Inet<TarvInetAxes::CloseConnectionProc>(TarvInetAxes::kCloseConnection)(
                        connection);
            },
            [](uint32_t) {});
    }
};

bool Post(const std::string& address, const std::string& body) {
    Exchange x;
    const char* const accept[] = {"*/*", nullptr};
    x.connection = Inet<TarvInetAxes::OpenConnectionProc>(TarvInetAxes::kOpenConnection)(
        kAgent, accept, kConnectionFlags);
    if (!x.connection) return false;
    const int32_t timeouts[2] = {kTimeoutMs, 0};
    const TarvInetOptions options{sizeof(TarvInetOptions), timeouts, kTimeoutMs};
    Inet<TarvInetAxes::SetOptionsProc>(TarvInetAxes::kSetOptions)(x.connection, &options);
    x.fs = Inet<TarvInetAxes::FileSysProc>(TarvInetAxes::kFileSys)();
    x.path = Files<TarvFiles::MakePathProc>(TarvFiles::kMakePath)(x.fs, HostAtom("Cstring"),
                                                                  address.c_str(), nullptr);
    if (!x.path) return false;
    if (Files<TarvFiles::OpenProc>(TarvFiles::kOpen)(x.fs, x.path, kReadWrite, &x.file) !=
            kTarvFileOK ||
        !x.file)
        return false;
    Inet<TarvInetAxes::BindConnectionProc>(TarvInetAxes::kBindConnection)(x.file, x.connection);
    const auto header = Inet<TarvInetAxes::AddHeaderProc>(TarvInetAxes::kAddHeader);
    header(x.file, "Content-type", "application/x-www-form-urlencoded");
    header(x.file, "Content-length", std::to_string(body.size()).c_str());
    const auto write = Files<TarvFiles::WriteProc>(TarvFiles::kWrite);
    if (write(x.file, body.data(), static_cast<int32_t>(body.size())) !=
        static_cast<int32_t>(body.size()))
        return false;
    write(x.file, nullptr, 0); // sends it
    // The reply is read and dropped: only its status counts.
    char chunk[kChunk];
    const auto read = Files<TarvFiles::ReadProc>(TarvFiles::kRead);
    const auto status = Inet<TarvInetAxes::HTTPStatusProc>(TarvInetAxes::kHTTPStatus);
    for (;;) {
        const int32_t n = read(x.file, chunk, kChunk);
        if (!Accepted(status(x.file))) return false;
        if (n <= 0) return true;
    }
}

} // namespace

bool PostFormData(const URLPostRequest& request) {
    if (!gInetAxesHFT.hft || !gTarvSupportHFT.hft) return false;
    const std::string body = BuildFormData(request, false);
    const std::string address = URLPostAddress(request);
    return WithHostFrame([&] { return Post(address, body); }, [](uint32_t) { return false; });
}
