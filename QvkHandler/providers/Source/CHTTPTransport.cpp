// The HTTP transport: one transfer of the host's network service per exchange, opened as a
// file of its file system, read back in 1 KB pieces while the transport runs the service's
// queued callbacks, checks for the user's cancel, shows progress after a short wait and
// answers the service's requests for credentials.
#include "CallbackQueue.h"

#include <QvkHandler/Transports.h>

#include <CHxText.h>
#include <HostAccess.h>
#include <HostFrame.h>
#include <StringTable.h>

#include <HxPKI/Context.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/ServerNotice.h>
#include <HxPKI/URL.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Visitor.h>

#include <TarvFileHFT.h>
#include <TarvInetAxesHFT.h>
#include <TarvSupportHFT.h>
#include <TarvUiViewer.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <openssl/crypto.h>
#include <strings.h>

namespace Qvkline {

namespace {

constexpr const char* kFile = "CHTTPTransport";

std::string Str(const HxUtil::STLBasicString& s) {
    return std::string(s.data(), s.size());
}
// This is the read size and also the end test: a piece shorter than this is the last. An answer of
// 2500 bytes comes as 1024, 1024 and 452; one of 2048 bytes needs a third read that brings 0
// bytes.
constexpr int32_t kPiece = 1024;
// 2499 * 1024 is 2,558,976 microseconds, so the progress display starts after about 2.56 seconds.
constexpr auto kProgressDelay = std::chrono::microseconds(2499 * 1024);

// One set shared by all transfers. Either function may be empty, so Credentials tests each before
// it calls it.
HTTPCredentialServices& Services() {
    static HTTPCredentialServices services;
    return services;
}

// Transfer statuses.
enum Status : int32_t {
    kOK = 0,
    kCancelled = 1,
    kAborted = 2,
    kAuthorization = 3,
    kUnknownCode = 4,
    kNoService = 5,
    kHTTPError = 6,
    kProxy = 7,
    kServerNotFound = 8,
    kNoConnection = 9,
    kInvalidResponse = 10,
    kConnectionLost = 11,
    kSSLCertificate = 12,
    kTooManyRedirects = 13,
    kOpenFailed = 14,
    kWriteFailed = 15,
    kTimeout = 16,
    kTooLarge = 17,
};

// The state of one transfer.
struct HTTPData {
    // Written by ReadDone, AskPiece, Append and the receive loop. Once it leaves kOK, Receive asks
    // for further pieces only to collect the body of the failed answer.
    int32_t status = kOK;
    // The handshake between ReadDone, which sets it, and Append, which takes the piece and clears
    // it.
    bool pieceArrived = false;
    int32_t pieceLength = 0;
    // ReadDone does not touch this: it stays 1 after a piece has arrived, until the next AskPiece,
    // an abort or the end of the answer.
    int32_t readState = 0; // 0 idle, 1 pending, 2 complete
    int32_t serviceError = 0;
    int32_t httpStatus = 0;
    // Borrowed from the caller of Exchange. Credentials and Release both read it, so it must
    // outlive the transfer.
    const HxPKI::URL* url = nullptr;
    std::string realm;
    std::string reason;
    // Set when askUser declines or is absent, and cleared again if a later question is answered.
    bool loginCancelled = false;
    // A stored login (the address's, or the lockbox entry's) was sent: a later question means
    // the server refused it.
    bool storedLoginSent = false;
    // Tells Open's own failure path that BeginUse succeeded and needs its EndUse. After a
    // successful Open, "opened" gives that duty to Release, so EndUse runs once on either path.
    bool started = false;
    bool opened = false;
    TarvInetConnection connection = nullptr;
    const char* agent = "QvkHandler";
    TarvFile file = nullptr;
    CallbackQueue queue;
    // The service fills this while a read is pending, so the HTTPData must stay in place until the
    // read completes or is aborted.
    uint8_t piece[kPiece];
};

// Entry n of the network service's table, as a function of type F. Code that gets here has first
// seen that gInetAxesHFT.hft is set.
template <class F> F Inet(unsigned n) {
    return HostEntry<F>(gInetAxesHFT, n);
}
template <class F> F Support(unsigned n) {
    return HostEntry<F>(gTarvSupportHFT, n);
}

// A copy in host memory with its closing zero, for the service to free.
char* HostCopy(const void* bytes, size_t n) {
    auto* block = static_cast<char*>(
        HX_HOST_CALL(kFile, Support<TarvSupport::MallocProc>(TarvSupport::kMalloc)(
                                static_cast<uint32_t>(n + 1))));
    if (!block) return nullptr;
    // An empty source may have a null pointer, so nothing is copied for n of 0; the result is then
    // just the closing zero.
    if (n) std::memcpy(block, bytes, n);
    block[n] = 0;
    return block;
}

// The read completion.
void ReadDone(int32_t count, int32_t error, void* data) {
    // The pointer is the one AskPiece gave to ReadAsync with this callback.
    auto& d = *static_cast<HTTPData*>(data);
    switch (error) {
    case 0: {
        // The HTTP status is asked after each read that succeeds. If the host call itself fails it
        // counts as 0, which lies outside 200 to 299 and so becomes kHTTPError without a status
        // number.
        const int32_t http = WithHostFrame(
            [&] { return Inet<TarvInetAxes::HTTPStatusProc>(TarvInetAxes::kHTTPStatus)(d.file); },
            [](uint32_t) { return 0; });
        // A 404 is a successful read for the service: here it sets kHTTPError and httpStatus 404,
        // while the bytes read still count as an arrived piece.
        if (http < 200 || http > 299) {
            d.status = kHTTPError;
            d.httpStatus = http;
        }
        break;
    }
    case kTarvInetTooManyRedirects: d.status = kTooManyRedirects; break;
    case kTarvInetSSLCertificate: d.status = kSSLCertificate; break;
    case kTarvInetConnectionLost: d.status = kConnectionLost; break;
    case kTarvInetInvalidResponse: d.status = kInvalidResponse; break;
    case kTarvInetNoConnection: d.status = kNoConnection; break;
    case kTarvInetProxy: d.status = kProxy; break;
    case kTarvInetServerNotFound: d.status = kServerNotFound; break;
    case kTarvInetTimeout: d.status = kTimeout; break;
    case kTarvInetAuthorization: d.status = kAuthorization; break;
    case kTarvInetAborted: d.status = kAborted; break;
    default: d.status = kUnknownCode; break;
    }
    // A negative count becomes 0, because Append converts the length to unsigned and would
    // otherwise see a huge one.
    d.pieceLength = count < 0 ? 0 : count;
    d.serviceError = error;
    // Set for failures too, so that Receive can still append the bytes that came with them.
    d.pieceArrived = true;
}

// The service asks for credentials.
TarvBool32 Credentials(const char* server, const char* realm, char** user, char** password,
                       int32_t proxyCount, int32_t furtherCount, void* data, int32_t attempt) {
    // No exception may pass through the service that called; each one ends here as "no
    // credentials".
    try {
        if (furtherCount > 0 || !user || !password) return 0;
        auto* d = static_cast<HTTPData*>(data);
        std::string name;
        HxUtil::SecretBytes secret;
        // The first question is answered from stored logins alone and never shows a dialog. The
        // user is asked from the second attempt on.
        if (attempt == 0 && d) {
            // Kept for Release, which names the same realm to the service.
            d->realm = realm ? realm : "";
            name = Str(d->url->GetUser());
            HxUtil::STLBasicString pass = d->url->GetPassword();
            secret = HxUtil::SecretBytes(pass);
            // The string is a second plain copy of the password, so it is wiped once the
            // SecretBytes holds the bytes.
            if (!pass.empty()) OPENSSL_cleanse(pass.data(), pass.size());
            // The lockbox is used when the address lacks either half of the login, not only when
            // it lacks both.
            if ((name.empty() || secret.empty()) && !d->url->GetLockboxID().empty() &&
                Services().lockbox) {
                // Both halves are dropped first, so that a user name from the address is never
                // paired with a password from the lockbox.
                name.clear();
                secret = HxUtil::SecretBytes();
                Services().lockbox(Str(d->url->GetLockboxID()), name, secret);
            }
            // An incomplete login is refused without setting loginCancelled: nobody was asked, so
            // a resulting HTTP error stays an HTTP error.
            if (name.empty() || secret.empty()) return 0;
            if (d) d->storedLoginSent = true;
        } else {
            AuthenticationRequest request{server ? server : "", realm ? realm : "",
                                          d ? d->reason : "", attempt, proxyCount > 0};
            // With no askUser function set, the question counts as cancelled.
            if (!Services().askUser || !Services().askUser(request, name, secret)) {
                if (d) d->loginCancelled = true;
                return 0;
            }
            if (d) d->loginCancelled = false;
        }
        *user = HostCopy(name.data(), name.size());
        *password = HostCopy(secret.data(), secret.size());
        return *user && *password ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

bool HostSaysOffline() {
    // Without a network service the answer is "not offline", so that Open reports kNoService
    // instead of a missing connection.
    if (!gInetAxesHFT.hft) return false;
    return WithHostFrame(
        [] {
            // Offline needs both: a service that is ready (status 0) and one that says it is not
            // online. A host call that fails also counts as not offline.
            return Inet<TarvInetAxes::StatusProc>(TarvInetAxes::kStatus)() == 0 &&
                   Inet<TarvInetAxes::OnlineProc>(TarvInetAxes::kOnline)() == 0;
        },
        [](uint32_t) { return false; });
}

int32_t Open(HTTPData& d, bool post, uint32_t timeout) {
    if (!gInetAxesHFT.hft) return kNoService;
    int32_t status = kOK;
    try {
        if (HX_HOST_CALL(kFile, Inet<TarvInetAxes::StatusProc>(TarvInetAxes::kStatus)()) != 0)
            return kHTTPError;
        if (HX_HOST_CALL(kFile, Inet<TarvInetAxes::BeginUseProc>(TarvInetAxes::kBeginUse)()) != 0)
            return kHTTPError;
        // Set directly after BeginUse, so that a failure in any later step is balanced by EndUse
        // below.
        d.started = true;
        const char* accept[] = {"*/*", nullptr};
        d.connection = HX_HOST_CALL(kFile, Inet<TarvInetAxes::OpenConnectionProc>(
                                               TarvInetAxes::kOpenConnection)(d.agent, accept, 0));
        if (!d.connection) {
            status = kHTTPError;
        } else {
            TarvFileSys fs = HX_HOST_CALL(kFile, Inet<TarvInetAxes::FileSysProc>(TarvInetAxes::kFileSys)());
            const HxUtil::STLBasicString text = d.url->GetText();
            // The structure only points at the address text and the queue interface, so "text"
            // must live until the path has been made and opened. The queue given here is the one
            // Receive runs.
            TarvEFSOpenData open{sizeof(TarvEFSOpenData), text.c_str(), d.queue.Interface()};
            TarvPath path = HX_HOST_CALL(
                kFile, Support<TarvFiles::MakePathProc>(TarvFiles::kMakePath)(
                           fs, HostAtom("EFSOpenData"), &open, nullptr));
            // Stays in force when no path could be made, which then ends as kOpenFailed like a
            // refused open.
            int32_t code = kTarvFileErrGeneral;
            if (path) {
                code = HX_HOST_CALL(kFile, Support<TarvFiles::OpenProc>(TarvFiles::kOpen)(
                                               fs, path, post ? 3 : 1, &d.file));
                // The path is released whether or not the open succeeded. The ", 0" gives the
                // macro a value, since the call itself returns none.
                HX_HOST_CALL(kFile, (Support<TarvFiles::ReleasePathProc>(TarvFiles::kReleasePath)(fs, path), 0));
            }
            if (code != kTarvFileOK || !d.file) {
                // Cleared so that Release does not close a file that never opened.
                d.file = nullptr;
                status = kOpenFailed;
            } else {
                HX_HOST_CALL(kFile, (Inet<TarvInetAxes::BindConnectionProc>(
                                         TarvInetAxes::kBindConnection)(d.file, d.connection), 0));
                // 0 gives 30000 and 60000 stays 60000. Values from 0x7FFFFFFF up are passed as 0,
                // since they would reach or exceed the largest int32_t.
                int32_t limit = timeout == 0 ? 30000 : timeout >= 0x7FFFFFFFu ? 0 : static_cast<int32_t>(timeout);
                const int32_t timeouts[2] = {limit, 0};
                TarvInetOptions options{sizeof(TarvInetOptions), timeouts, 30000};
                HX_HOST_CALL(kFile, (Inet<TarvInetAxes::SetOptionsProc>(TarvInetAxes::kSetOptions)(
                                         d.connection, &options), 0));
                HX_HOST_CALL(kFile, (Inet<TarvInetAxes::SetSwitchProc>(TarvInetAxes::kSetSwitch)(
                                         d.connection, 1), 0));
                // Credentials gets &d back as its data pointer, so d must not move or die while
                // the file is open.
                HX_HOST_CALL(kFile, (Inet<TarvInetAxes::SetCredentialsProcProc>(
                                         TarvInetAxes::kSetCredentialsProc)(d.file, &Credentials, &d), 0));
                d.opened = true;
                return kOK;
            }
        }
    } catch (const asraise_error&) {
        // A host call that raised an exception lands here. The status is then kHTTPError with no
        // HTTP number, which Cause words as a refusal by the service.
        status = kHTTPError;
    }
    // Failure path: the connection and the use count are given back here and their marks cleared,
    // so that Release does not do it again.
    if (d.connection) {
        WithHostFrame([&] { Inet<TarvInetAxes::CloseConnectionProc>(TarvInetAxes::kCloseConnection)(d.connection); },
                      [](uint32_t) {});
        d.connection = nullptr;
    }
    if (d.started)
        WithHostFrame([] { Inet<TarvInetAxes::EndUseProc>(TarvInetAxes::kEndUse)(); }, [](uint32_t) {});
    d.started = false;
    return status;
}

void AskPiece(HTTPData& d) {
    // State and flag are set before the call, so that a completion arriving during it is not wiped
    // out afterwards.
    d.readState = 1;
    d.pieceArrived = false;
    const int32_t queued = HX_HOST_CALL(kFile, Inet<TarvInetAxes::ReadAsyncProc>(TarvInetAxes::kReadAsync)(
                                                   d.file, d.piece, kPiece, &ReadDone, &d));
    // The read was not queued and no completion will follow. State 0 keeps AbortPending from
    // aborting a read that does not exist.
    if (queued != 0) {
        d.status = kUnknownCode;
        d.readState = 0;
    }
}

void AbortPending(HTTPData& d) {
    // Calls the service only while a read counts as pending, so it may be called repeatedly.
    if (d.readState == 1 && d.file)
        WithHostFrame([&] { Inet<TarvInetAxes::AbortReadProc>(TarvInetAxes::kAbortRead)(d.file); },
                      [](uint32_t) {});
    d.readState = 0;
}

// Appends the piece that arrived; false (and status kTooLarge) past the size limit.
bool Append(HTTPData& d, HxUtil::CMemBlob& buffer) {
    d.pieceArrived = false;
    // Checked before copying, so the buffer never exceeds the limit; an answer of exactly
    // kMaxAnswerSize bytes still passes.
    if (buffer.Size() + static_cast<uint32_t>(d.pieceLength) > kMaxAnswerSize) {
        AbortPending(d);
        d.status = kTooLarge;
        return false;
    }
    // Grown by doubling: an answer of n bytes is copied O(log n) times, not once per piece.
    const uint32_t need = buffer.Size() + static_cast<uint32_t>(d.pieceLength);
    if (need > buffer.Capacity()) {
        // With a capacity of 4096 and a need of 5120, the new blob gets 8192. From a capacity of 0
        // the need itself decides.
        HxUtil::CMemBlob bigger(std::max(need, 2 * buffer.Capacity()), 64u);
        bigger.Append(buffer);
        buffer.Swap(bigger);
    }
    buffer.Append(d.piece, static_cast<uint32_t>(d.pieceLength));
    return true;
}

struct Progress {
    bool shown = false;
    void Begin(const std::string& text) {
        if (!gTarvViewHFT.hft) return;
        // Set before the host calls, so that End closes the display even if one of them failed
        // halfway.
        shown = true;
        WithHostFrame(
            [&] {
                HostEntry<TarvUiProgress::BeginProc>(gTarvViewHFT, TarvUiProgress::kBegin)();
                HostEntry<TarvUiProgress::SetTextProc>(gTarvViewHFT, TarvUiProgress::kSetText)(text.c_str());
            },
            [](uint32_t) {});
    }
    // False until the display is shown. Before that, only the viewer's check procedure in Receive
    // can report a cancel.
    bool Cancelled() const {
        return shown &&
               WithHostFrame(
                   [] { return HostEntry<TarvUiProgress::CancelledProc>(gTarvViewHFT, TarvUiProgress::kCancelled)() != 0; },
                   [](uint32_t) { return false; });
    }
    void End() {
        if (shown)
            WithHostFrame([] { HostEntry<TarvUiProgress::EndProc>(gTarvViewHFT, TarvUiProgress::kEnd)(); },
                          [](uint32_t) {});
        shown = false;
    }
};

int32_t Receive(HTTPData& d, HxUtil::CMemBlob& buffer, const std::string& progressText) {
    // A failed Open or request write arrives here with its status set; nothing is read and the
    // status passes through.
    if (d.status != kOK) return d.status;
    void* checkData = nullptr;
    TarvUiCheckProc check = nullptr;
    if (gTarvViewHFT.hft)
        check = WithHostFrame(
            [&] { return HostEntry<TarvUiView::GetCheckProcProc>(gTarvViewHFT, TarvUiView::kGetCheckProc)(&checkData); },
            [](uint32_t) -> TarvUiCheckProc { return nullptr; });
    // A steady clock, so that a change of the system time neither hastens nor delays the progress
    // display.
    const auto start = std::chrono::steady_clock::now();
    AskPiece(d);
    Progress progress;
    // The normal end is state 2 with kOK; every other way out is a break with the reason in
    // d.status.
    while (!(d.readState == 2 && d.status == kOK)) {
        // Tested before the status, so the user's cancel wins over a failure that came in the same
        // round.
        if ((check && check(checkData)) || progress.Cancelled()) {
            AbortPending(d);
            d.status = kCancelled;
            break;
        }
        if (d.status != kOK) {
            // Leaves before the body is collected: a refusal page after a cancelled login is not
            // added to the buffer.
            if (d.status == kHTTPError && d.loginCancelled) {
                // After a refused stored login the refusal is the reason, not the cancel.
                d.status = d.storedLoginSent ? kAuthorization : kCancelled;
                break;
            }
            // The body of a failed answer still reaches the output.
            const int32_t status = d.status, error = d.serviceError, http = d.httpStatus;
            // Each further completion runs ReadDone, which overwrites status, error and HTTP
            // number. The first failure was therefore saved above and is put back after the loop.
            while (d.pieceArrived && d.status != kTooLarge) {
                const bool more = d.pieceLength == kPiece;
                if (!Append(d, buffer) || !more) break;
                AskPiece(d);
                // Runs callbacks until the next piece is there or RunOne returns false; in the
                // latter case the outer loop ends with the body collected so far.
                while (d.readState == 1 && !d.pieceArrived && d.queue.RunOne()) {
                }
            }
            d.readState = 0;
            // Exceeding the size limit replaces the first failure as the reason; otherwise the
            // saved one is restored.
            if (d.status != kTooLarge) {
                d.status = status;
                d.serviceError = error;
                d.httpStatus = http;
            }
            break;
        }
        if (d.pieceArrived) {
            // Read before AskPiece, whose completion may change pieceLength.
            const bool more = d.pieceLength == kPiece;
            // Append has already aborted the read and set kTooLarge.
            if (!Append(d, buffer)) break;
            if (more)
                AskPiece(d);
            else
                d.readState = 2;
        }
        // Skipped once the last piece is in, so a transfer that is just finishing does not flash a
        // display.
        if (d.readState != 2 && !progress.shown &&
            std::chrono::steady_clock::now() - start > kProgressDelay)
            progress.Begin(progressText);
        // ReadDone is delivered by running the queue here, so the loop and the callback take turns
        // on HTTPData. After the last piece nothing more is awaited.
        if (!(d.readState == 2 && d.status == kOK)) d.queue.RunOne();
    }
    progress.End();
    return d.status;
}

// Undoes Open in reverse: pending read, file, connection, use count. It tests each part, so it
// also suits a transfer whose Open failed.
void Release(HTTPData& d) {
    if (d.file) {
        // The pending read goes first, because its target is the piece buffer inside d.
        AbortPending(d);
        WithHostFrame([&] { return Support<TarvFiles::CloseProc>(TarvFiles::kClose)(d.file); },
                      [](uint32_t) { return 0; });
        d.file = nullptr;
    }
    if (gInetAxesHFT.hft) {
        const HxUtil::STLBasicString host = d.url->GetHost();
        WithHostFrame(
            [&] {
                Inet<TarvInetAxes::StoreCredentialsProc>(TarvInetAxes::kStoreCredentials)(
                    host.c_str(), d.realm.c_str(), "", "");
            },
            [](uint32_t) {});
    }
    if (d.connection) {
        WithHostFrame([&] { Inet<TarvInetAxes::CloseConnectionProc>(TarvInetAxes::kCloseConnection)(d.connection); },
                      [](uint32_t) {});
        d.connection = nullptr;
    }
    // Set only by a complete Open; a failed one has already called EndUse itself.
    if (d.opened)
        WithHostFrame([] { Inet<TarvInetAxes::EndUseProc>(TarvInetAxes::kEndUse)(); }, [](uint32_t) {});
    d.opened = false;
}

[[noreturn]] void Raise(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kFile, line);
}

// Why a transfer failed, as the user reads it; empty for success and the user's cancel.
std::string Cause(const HTTPData& d, uint32_t timeoutMs) {
    switch (d.status) {
    case kOK:
    case kCancelled: return std::string();
    case kHTTPError:
        // The number is 0 when the failure came before any HTTP status, for example when the
        // service was not ready.
        return d.httpStatus ? "HTTP status " + std::to_string(d.httpStatus)
                            : std::string("the network service refused the transfer");
    // Rounded up to whole seconds: 1500 ms reads as 2 s, 60000 ms as 60 s.
    case kTimeout: return "timed out after " + std::to_string((timeoutMs + 999) / 1000) + " s";
    case kNoConnection: return "cannot connect (refused, or no route to the host)";
    case kServerNotFound: return "the host name was not found";
    case kConnectionLost: return "the connection ended before the answer was complete";
    case kInvalidResponse: return "the answer is not HTTP";
    case kTooLarge:
        return "the answer is too large (more than " + std::to_string(kMaxAnswerSize) + " bytes)";
    case kSSLCertificate: return "its TLS certificate was refused";
    case kTooManyRedirects: return "too many redirects";
    case kAuthorization: return "the login was refused";
    case kProxy: return "the proxy refused the transfer";
    case kOpenFailed: return "the address cannot be opened";
    case kWriteFailed: return "the request could not be sent";
    case kNoService: return "the host has no network service";
    case kAborted: return "the transfer was aborted";
    default: return "the network service failed (code " + std::to_string(d.serviceError) + ")";
    }
}

void ThrowFor(const HTTPData& d) {
    namespace E = TransportError;
    // Raise does not return, so no case falls through into the next.
    switch (d.status) {
    case kOK: return;
    case kCancelled: throw HxPKI::CancelException(kFile, __LINE__);
    case kAborted: Raise(E::kAborted, __LINE__);
    case kAuthorization: Raise(E::kAuthorization, __LINE__);
    case kNoService: Raise(E::kNotLoaded, __LINE__);
    case kHTTPError:
        // Only 404 has a code of its own; a 500, say, travels as an EFSErrorException carrying
        // 500.
        if (d.httpStatus == 404) Raise(E::kServerNotFound, __LINE__);
        throw EFSErrorException(0, d.httpStatus, kFile, __LINE__);
    case kProxy: Raise(E::kProxy, __LINE__);
    // Mind the like names: this status is a host name that was not found and becomes kNoServer,
    // while the code kServerNotFound stands for HTTP 404 above.
    case kServerNotFound: Raise(E::kNoServer, __LINE__);
    case kNoConnection: Raise(E::kNotConnected, __LINE__);
    case kInvalidResponse: Raise(E::kInvalidResponse, __LINE__);
    case kConnectionLost: Raise(E::kConnectionLost, __LINE__);
    case kSSLCertificate: Raise(E::kSSLCertificate, __LINE__);
    case kTooManyRedirects: Raise(E::kTooManyRedirects, __LINE__);
    case kOpenFailed: Raise(E::kHTTPFailure, __LINE__);
    case kWriteFailed: Raise(E::kSendError, __LINE__);
    case kTimeout: Raise(E::kTimeout, __LINE__);
    default: Raise(E::kService, __LINE__); // an unknown service code too: the answer is partial
    }
}

// The texts of a request kind, "%URL%" filled with the address without user information.
std::string Text(const char* name, const HxPKI::URL& url) {
    CHxText text(static_cast<uint16_t>(StringTableNumber(name)));
    const HxUtil::STLBasicString display = url.GetDisplayText();
    text.ReplaceToken(
        "%URL%", CHxText(display.data(), static_cast<int32_t>(display.size()), TextEncoding::Utf8));
    int32_t n = 0;
    // The bytes are reached through "text", so they are copied into the result before it goes out
    // of scope.
    const char* bytes = text.GetBytesRef(&n, TextEncoding::Utf8);
    return bytes ? std::string(bytes, static_cast<size_t>(n)) : std::string();
}

struct Kind {
    const char* name;
    const char* contentType; // null: GET
    const char* progress;    // a string name, or a fixed text for "CERT"
    const char* reason;
    // In milliseconds, used when the caller of Send gives 0.
    uint32_t defaultTimeout;
};
// One row per kind made by RegisterHTTPTransports. A new kind needs a row here and an entry there,
// as Send finds its row by name.
const Kind kKinds[] = {
    {"CRL", nullptr, "IDS_CRL_NETACCESS_CANCEL", "IDS_CRL_NETACCESS_REASON", 60000},
    {"OCSP", "application/ocsp-request", "IDS_OCSP_NETACCESS_CANCEL", "IDS_OCSP_NETACCESS_REASON", 60000},
    {"TSP", "application/timestamp-query", "IDS_TSP_NETACCESS_CANCEL", "IDS_TSP_NETACCESS_REASON", 30000},
    {"CERT", nullptr, nullptr, "IDS_CERT_NETACCESS_REASON", 30000},
    {"SOAP", "application/soap+xml", "IDS_RC_NETACCESS_CANCEL", "IDS_RC_NETACCESS_REASON", 60000},
};

// The host's trust manager allows the time-stamp server.
void AskTrustManager(HxPKI::Context& context, const HxPKI::URL& url) {
    // Null when the context holds no such session; the request then goes out with a null document.
    auto* access = dynamic_cast<TMAccess*>(context.GetSession("HxPKI.TMAccessID"));
    const std::string prompt = Text("IDS_TS_TrustManagerPrompt", url);
    const std::string failure = Text("IDS_TS_TrustManagerFailure", url);
    // The request structure keeps only the pointers of these strings, so they must live until the
    // host has answered.
    const HxUtil::STLBasicString address = url.GetDisplayText();
    TarvURLAccessRequest r{sizeof(TarvURLAccessRequest), access ? access->document : nullptr,
                           address.c_str(), 1, prompt.c_str(), 0};
    const int32_t answer =
        gCoreToolHFT.hft
            ? WithHostFrame(
                  [&] { return HostEntry<TarvToolRequest::RequestProc>(gCoreToolHFT, TarvToolRequest::kRequest)(TarvToolRequest::kURLAccess, &r); },
                  [](uint32_t) { return 0; })
            : 0;
    // Only the answer 1 lets the request go on. A missing host table or a failed host call gives 0
    // and is refused as well.
    if (answer != 1) throw HxUtil::SimpleException(0x10000014u, kFile, __LINE__);
}

void Exchange(const Kind& kind, const HxPKI::URL& url, const HxUtil::IConstMem& request,
              HxPKI::ITransport::Output& output, uint32_t timeout) {
    // An empty address ends the exchange quietly, with no output and no exception.
    if (url.GetText().empty()) return;
    const std::string reason = Text(kind.reason, url);
    std::string progress =
        kind.progress ? Text(kind.progress, url)
                      : "Fetching Certificate from " + Str(url.GetDisplayText()) + ", press ESC to cancel";
    const bool post = kind.contentType != nullptr;
    HTTPData d;
    d.url = &url;
    d.reason = reason;
    HxUtil::CMemBlob buffer(0u, 64u);
    // Releases the transfer at the end of the block, also when something inside throws. The
    // failure is thus reported and raised only after file and connection are closed.
    struct Releaser {
        HTTPData& d;
        ~Releaser() { Release(d); }
    };
    {
        Releaser releaser{d};
        // The table's defaults are not 0, so Open's own replacement for 0 does not come into play
        // from here.
        d.status = Open(d, post, timeout ? timeout : kind.defaultTimeout);
        if (d.status == kOK && post) {
            char length[34];
            std::snprintf(length, sizeof length, "%ld", static_cast<long>(request.Size()));
            try {
                auto add = Inet<TarvInetAxes::AddHeaderProc>(TarvInetAxes::kAddHeader);
                HX_HOST_CALL(kFile, (add(d.file, "Content-Type", kind.contentType), 0));
                HX_HOST_CALL(kFile, (add(d.file, "Content-Length", length), 0));
                HX_HOST_CALL(kFile, (add(d.file, "Character-Encoding", "binary"), 0));
                const int32_t written = HX_HOST_CALL(kFile, Support<TarvFiles::WriteProc>(TarvFiles::kWrite)(
                                                                d.file, request.Data(), static_cast<int32_t>(request.Size())));
                // A partial write counts as failed; Receive then returns at once without reading
                // an answer.
                if (written != static_cast<int32_t>(request.Size())) d.status = kWriteFailed;
            } catch (const asraise_error&) {
                d.status = kWriteFailed;
            }
        }
        Receive(d, buffer, progress);
        // Done before ThrowFor, so the caller has the body of a failed answer even though Send
        // throws.
        if (!post || buffer.Size() > 0) output.Put(buffer);
    }
    // Empty for success and for the user's cancel, so neither produces a server notice.
    const std::string cause = Cause(d, timeout ? timeout : kind.defaultTimeout);
    if (!cause.empty())
        HxPKI::SayServerFailure(HxPKI::TransportKindWord(kind.name),
                                Str(url.GetDisplayText()),
                                HxPKI::ProtocolOf(Str(url.GetDisplayText())), cause);
    ThrowFor(d);
}

} // namespace

bool HostIsOffline() {
    return HostSaysOffline();
}

void SetHTTPCredentialServices(HTTPCredentialServices services) {
    Services() = std::move(services);
}

CHTTPTransport::CHTTPTransport(const char* scheme, const char* kind)
    : HxUtil::PImpl<CHTTPTransportImpl>(HxUtil::HostNew<CHTTPTransportImpl>(scheme, kind)) {}

HxPKI::ITransport* CHTTPTransport::Clone() const {
    // The copy needs only the two names: the state of a transfer lives in Exchange, not in the
    // transport object.
    return new CHTTPTransport(get()->scheme.c_str(), get()->kind.c_str());
}

void CHTTPTransport::Send(HxPKI::Context& context, const HxPKI::URL& url,
                          const HxUtil::IConstMem& request, Output& output, uint32_t timeout) {
    // Tested before the kind is looked up, so the trust manager is not asked about a time-stamp
    // server while the host is offline.
    if (HostSaysOffline()) Raise(TransportError::kNotConnected, __LINE__);
    for (const Kind& kind : kKinds) {
        if (strcasecmp(kind.name, get()->kind.c_str()) != 0) continue;
        // The table's own spelling is compared, so an exact match suffices even if the transport
        // was made as "tsp". A refusal throws before any connection is opened.
        if (std::strcmp(kind.name, "TSP") == 0) AskTrustManager(context, url);
        Exchange(kind, url, request, output, timeout);
        return;
    }
}

namespace {
HxPKI::ITransport* MakeHTTP(const char* scheme, const char* kind) {
    return new CHTTPTransport(scheme, kind);
}
} // namespace

void RegisterHTTPTransports() {
    // Two schemes by five kinds make ten registrations, all with the same maker, which receives
    // scheme and kind as arguments.
    for (const char* scheme : {"http", "https"})
        for (const char* kind : {"CRL", "OCSP", "TSP", "CERT", "SOAP"})
            HxPKI::RegisterTransport(scheme, kind, &MakeHTTP);
}

} // namespace Qvkline
