// "InetAxes": HTTP and HTTPS transfers on libcurl, driven from the caller's callback queue.
// Each transfer has its own multi handle; its pump entry in the caller's queue moves the
// transfer on (waiting a little in curl_multi_poll) and completes the pending read once it
// can be filled or the answer has ended.  An answer is bounded: past kMaxAnswer bytes the
// transfer stops and its read fails (kTarvInetNoMemory), and no more than kBuffered bytes
// wait for the caller's reads (curl is paused meanwhile).  A transfer opened on a path made
// from a plain address ("Cstring") has no queue: the caller's own reads (TarvSupport entry 34)
// move it on, and a write of no bytes sends what was written as the request's body.
#include "NetService.h"

#include "core/Host.h"
#include "fs/FileSystem.h"

#include <TarvFileHFT.h>
#include <TarvInetAxesHFT.h>
#include <TarvLimits.h>
#include "CurlLibrary.h"
#include "ServiceCodes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <openssl/crypto.h>
#include <string>
#include <unordered_map>
#include <vector>

// Settings that several transfers can share. Start copies them into the transfer, so a change
// reaches the exchanges started after it and leaves a running one alone. The time-outs are in
// milliseconds and pass through TimeoutMs before curl gets them.
struct TarvInetConnectionRec {
    std::string agent;
    std::vector<std::string> accept;
    int32_t timeout = 30000, connectTimeout = 30000;
    int32_t followRedirects = 0;
};

namespace tarv::host::net {
namespace {

constexpr int kMaxAttempts = 3;
// The longest a single wait in multi_poll lasts. Pump runs inside the caller's queue, so a longer
// wait would hold up the queue's other entries.
constexpr int kPollMs = 20;
constexpr size_t kMaxAnswer = kTarvMaxObjectSize; // the transports' own bound
// 1 MiB: the mark at which Received pauses curl, and also how many read bytes it lets gather
// before it trims the front of the buffer.
constexpr size_t kBuffered = size_t{1} << 20;
// The longest whole-transfer time-out: a longer one, or none, is this.
constexpr int32_t kMaxTimeoutMs = 10 * 60 * 1000;

// The one read a transfer can have outstanding. buffer belongs to the caller and is filled later
// by Pump, so it must stay valid until done is called or the read is aborted.
struct PendingRead {
    bool active = false;
    uint8_t* buffer = nullptr;
    size_t count = 0;
    TarvInetReadDoneProc done = nullptr;
    void* data = nullptr;
};

// OPENSSL_cleanse rather than memset, which may be optimised away when the memory is not read
// again.
void Wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// One transfer; its TarvFile handle is its own address.
struct Transfer {
    std::string url; // as given, user information included
    TarvEFSCallbackQueue* queue = nullptr;
    uint32_t pump = 0;
    int32_t mode = 0;
    TarvInetConnection connection = nullptr; // read when the exchange starts
    TarvInetConnectionRec settings;
    std::vector<std::string> headers;
    // curl reads the body from here without copying it, so it must not change during an exchange;
    // Write raises once started is set.
    std::string body;

    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* connectList = nullptr;
    // started stays set after the end and across retries, while each Start clears done.
    bool started = false, done = false;
    CURLcode result = CURLE_OK;
    long http = 0;
    // Bytes before taken have been handed to the caller, those from taken on still wait. Trimming
    // the front shortens received and resets taken, while total goes on counting for the size
    // limit.
    std::string received;
    size_t taken = 0;
    size_t total = 0; // the answer's bytes so far
    bool paused = false, tooLarge = false;
    std::string realm;
    bool authRequested = false;
    PendingRead read;

    TarvInetCredentialsProc credentials = nullptr;
    void* credentialsData = nullptr;
    // Counts the calls of the credentials procedure over all exchanges of the transfer. Start must
    // leave it alone, or a server that keeps refusing would be answered without end.
    int attempt = 0;
    std::string user, password;

    ~Transfer() {
        Stop();
        Wipe(user);
        Wipe(password);
    }
    // The easy handle leaves the multi handle before either is cleaned up, and the lists go last
    // because curl uses them without a copy. Each pointer is cleared, so a second call, such as
    // the destructor's after AbortRead, does nothing. A transfer that was not started does not
    // cause libcurl to be loaded here.
    void Stop() {
        if (easy) {
            if (multi) Curl().multi_remove_handle(multi, easy);
            Curl().easy_cleanup(easy);
            easy = nullptr;
        }
        if (multi) Curl().multi_cleanup(multi);
        multi = nullptr;
        if (headerList) Curl().slist_free_all(headerList);
        headerList = nullptr;
        if (connectList) Curl().slist_free_all(connectList);
        connectList = nullptr;
    }
};

struct State {
    bool ready = true, online = true, refuseUse = false;
    size_t maxAnswer = kMaxAnswer;
    std::string caBundle;
    int32_t users = 0;
    std::vector<Exchange> exchanges;
    std::vector<StoredCredentials> store;
    std::unordered_map<TarvInetConnection, std::unique_ptr<TarvInetConnectionRec>> connections;
    // Keyed by the transfer's address, which does not change as the map grows; the pointer given
    // to Pump relies on that.
    std::unordered_map<TarvFile, std::unique_ptr<Transfer>> transfers;
    // A null queue marks a path whose transfers are driven by the caller's own reads. A path
    // without an entry cannot be opened.
    std::unordered_map<TarvPath, TarvEFSCallbackQueue*> queues;
    std::vector<std::string> connectTo; // "host:port:127.0.0.1:port" of MapHost
};

State& S() {
    static State s;
    return s;
}

TarvAtom FileSysName() {
    return Host::Get().Atom("EFSFileSys");
}

// Compares the text exactly, case included; two spellings of one address count as different.
int32_t CompareURLs(uint32_t, TarvPath a, TarvPath b) {
    return fs::PathRec(a).path == fs::PathRec(b).path ? 1 : 0;
}

TarvFileSysRec MakeFileSys() {
    TarvFileSysRec r{};
    r.size = sizeof(TarvFileSysRec);
    r.comparePaths = &CompareURLs;
    r.fileSysName = &FileSysName;
    return r;
}
// Its address identifies the file system: new paths are made with it, FileSys returns it and
// Install registers kProcs under it, so there must be just this one object.
const TarvFileSysRec kNetFileSys = MakeFileSys();

[[noreturn]] void Bad() {
    Host::Get().Raise(kTarvErrFileParameter);
}

// The handle is looked up and not followed, so one that is closed or foreign raises instead of
// being read as a Transfer.
Transfer& TransferOf(TarvFile file) {
    auto it = S().transfers.find(file);
    if (it == S().transfers.end()) Bad();
    return *it->second;
}

TarvInetConnectionRec& ConnectionOf(TarvInetConnection c) {
    auto it = S().connections.find(c);
    if (it == S().connections.end()) Bad();
    return *it->second;
}

// The address without user information, and its host.
struct Parts {
    std::string bare, host;
};
// Takes the address apart with curl's own URL parser, clears user and password, and has the
// address put together again: "u:p@srv" turns into "srv". Where curl cannot parse the address,
// bare stays as given and host is empty.
Parts Split(const std::string& url) {
    Parts p{url, ""};
    CURLU* u = Curl().url();
    if (Curl().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        Curl().url_set(u, CURLUPART_USER, nullptr, 0);
        Curl().url_set(u, CURLUPART_PASSWORD, nullptr, 0);
        char* text = nullptr;
        if (Curl().url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK) p.bare = text;
        Curl().free(text);
        if (Curl().url_get(u, CURLUPART_HOST, &text, 0) == CURLUE_OK) p.host = text;
        Curl().free(text);
    }
    Curl().url_cleanup(u);
    return p;
}

// curl calls this for each chunk, from within multi_perform or easy_pause. Returning the chunk's
// size accepts it; the two special values fail or pause the transfer.
size_t Received(char* data, size_t size, size_t n, void* p) {
    auto& t = *static_cast<Transfer*>(p);
    const size_t bytes = size * n;
    // Compared by subtraction so that a huge chunk cannot overflow a sum. With a limit of 100 and
    // 90 bytes so far, a chunk of 10 still fits and one of 11 ends the transfer. total must not be
    // above the limit, so the limit is not to be lowered during a transfer.
    if (bytes > S().maxAnswer - t.total) {
        t.tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // Tested before the chunk is added, so the waiting bytes can pass the mark by up to one chunk.
    // A chunk turned away is not added to total, or its second delivery would count twice.
    if (t.received.size() - t.taken >= kBuffered) {
        t.paused = true;
        return CURL_WRITEFUNC_PAUSE; // delivered again once the caller has read
    }
    // erase moves the remaining bytes to the front, so it is put off until 1 MiB has been read
    // instead of running for each chunk.
    if (t.taken >= kBuffered) { // what was read goes
        t.received.erase(0, t.taken);
        t.taken = 0;
    }
    t.received.append(data, bytes);
    t.total += bytes;
    return bytes;
}

// A time-out as curl takes it: 0 (none) and anything above the bound are the bound.
long TimeoutMs(int32_t ms) {
    return ms <= 0 || ms > kMaxTimeoutMs ? kMaxTimeoutMs : ms;
}

// Keeps the realm of a WWW-Authenticate header.
size_t Header(char* data, size_t size, size_t n, void* t) {
    std::string line(data, size * n);
    auto& transfer = *static_cast<Transfer*>(t);
    // Serves for searching, as header names ignore case. It is as long as line, so positions found
    // in it hold there, where the realm keeps its own case.
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.rfind("www-authenticate:", 0) == 0) {
        transfer.authRequested = true;
        size_t at = lower.find("realm=\"");
        if (at != std::string::npos) {
            size_t end = line.find('"', at + 7);
            // 7 is the length of realm=" with its quote. For a header of "WWW-Authenticate: Basic
            // realm="files"" at is 24 and end 36, so 5 characters from 31 on are taken. Without a
            // closing quote the rest of the line is.
            transfer.realm = line.substr(at + 7, end == std::string::npos ? end : end - at - 7);
        }
    }
    return size * n;
}

// Begins an exchange from the transfer's address, headers and body, the first time or again for
// Retry. It clears what belongs to one exchange and keeps the attempt count and the credentials.
void Start(Transfer& t) {
    // Looked up now and not when bound, so options set in between still count. If the connection
    // has been closed, the transfer keeps the settings it has, at first the defaults.
    auto c = S().connections.find(t.connection);
    if (c != S().connections.end()) t.settings = *c->second;
    // On a retry the old handles and lists must go before the pointers are set anew, or they would
    // leak.
    t.Stop();
    t.received.clear();
    t.taken = 0;
    t.total = 0;
    t.paused = t.tooLarge = false;
    t.done = false;
    t.http = 0;
    t.authRequested = false;
    t.result = CURLE_OK;
    t.multi = Curl().multi_init();
    t.easy = Curl().easy_init();
    const Parts parts = Split(t.url);
    CURL* e = t.easy;
    // curl copies string options, so parts may end with this function. It does not copy the lists
    // or the body, which therefore live in the transfer.
    Curl().easy_setopt(e, CURLOPT_URL, parts.bare.c_str());
    for (const std::string& rule : S().connectTo) t.connectList = Curl().slist_append(t.connectList, rule.c_str());
    if (t.connectList) Curl().easy_setopt(e, CURLOPT_CONNECT_TO, t.connectList);
    // Keeps curl from using signals for its time-outs, which would concern the whole process.
    Curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have their own list of schemes, so what Open demands of the first address holds
    // for later ones too.
    Curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, t.settings.followRedirects ? 1L : 0L);
    Curl().easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    Curl().easy_setopt(e, CURLOPT_USERAGENT, t.settings.agent.c_str());
    Curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, TimeoutMs(t.settings.timeout));
    Curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, TimeoutMs(t.settings.connectTimeout));
    // Ends the transfer early when the server announces a length above the limit. Received catches
    // an answer that announces none.
    Curl().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(S().maxAnswer));
    Curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!S().caBundle.empty()) Curl().easy_setopt(e, CURLOPT_CAINFO, S().caBundle.c_str());
    Curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &Received);
    Curl().easy_setopt(e, CURLOPT_WRITEDATA, &t);
    Curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, &Header);
    Curl().easy_setopt(e, CURLOPT_HEADERDATA, &t);
    std::string accept = "Accept: ";
    for (size_t i = 0; i < t.settings.accept.size(); ++i)
        accept += (i ? ", " : "") + t.settings.accept[i];
    if (!t.settings.accept.empty())
        t.headerList = Curl().slist_append(t.headerList, accept.c_str());
    for (const std::string& h : t.headers)
        t.headerList = Curl().slist_append(t.headerList, h.c_str());
    Curl().easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    if (t.mode & kTarvFileWrite) {
        Curl().easy_setopt(e, CURLOPT_POST, 1L);
        Curl().easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
        // With the size given, zero bytes in the body do not cut it short.
        Curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(t.body.size()));
    } else {
        Curl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    // Empty until Retry has stored some, so the first exchange is sent without them.
    if (!t.user.empty() || !t.password.empty()) {
        Curl().easy_setopt(e, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
        Curl().easy_setopt(e, CURLOPT_USERNAME, t.user.c_str());
        Curl().easy_setopt(e, CURLOPT_PASSWORD, t.password.c_str());
    }
    Curl().multi_add_handle(t.multi, e);
    t.started = true;
    // One record for each exchange, so a transfer that is retried appears more than once.
    S().exchanges.push_back(Exchange{(t.mode & kTarvFileWrite) ? "POST" : "GET", parts.bare,
                                     t.headers, t.body.size(), t.settings.connectTimeout,
                                     t.settings.timeout, TimeoutMs(t.settings.timeout),
                                     TimeoutMs(t.settings.connectTimeout)});
}

// Takes host-memory credentials, wiping and freeing them.
std::string TakeSecret(char* block) {
    if (!block) return {};
    std::string s(block);
    OPENSSL_cleanse(block, s.size());
    Host::Get().Free(block);
    return s;
}

// An answer asking for credentials: the caller may give some, and the exchange runs again.
bool Retry(Transfer& t) {
    // attempt is 0, 1 and 2 in the calls below, and at 3 the asking stops. A server that answers
    // 401 each time thus sees up to four exchanges, and the caller gets the last 401 as it is.
    if (t.http != 401 || !t.credentials || t.attempt >= kMaxAttempts) return false;
    char* user = nullptr;
    char* password = nullptr;
    const Parts parts = Split(t.url);
    const TarvBool32 given = t.credentials(parts.host.c_str(), t.realm.c_str(), &user, &password,
                                           0, 0, t.credentialsData, t.attempt++);
    // Both blocks are taken before the answer is looked at, so they are wiped and freed even when
    // the procedure says it gave none.
    std::string u = TakeSecret(user), p = TakeSecret(password);
    if (!given) {
        Wipe(u);
        Wipe(p);
        return false;
    }
    Wipe(t.user);
    Wipe(t.password);
    t.user = std::move(u);
    t.password = std::move(p);
    Start(t);
    return true;
}

// The service's code of a transfer that ended.
int32_t EndCode(const Transfer& t) {
    // A chunk refused by Received ends in curl as a write error, which ServiceCode would report as
    // kTarvInetUnspecified. The flag keeps the real cause.
    if (t.tooLarge || t.result == CURLE_FILESIZE_EXCEEDED) return kTarvInetNoMemory;
    return ServiceCode(t.result);
}

// Moves the transfer on; true when it started again to answer a request for credentials.
bool Perform(Transfer& t) {
    int running = 0;
    Curl().multi_perform(t.multi, &running);
    int left = 0;
    // The message belongs to curl and does not outlive the handle, so result and status are copied
    // out before Retry can replace the handles.
    while (CURLMsg* msg = Curl().multi_info_read(t.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        t.done = true;
        t.result = msg->data.result;
        Curl().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.http);
    }
    if (t.done && Retry(t)) return true;
    if (t.done && EndCode(t) == kTarvInetNoMemory)
        std::fprintf(stderr, "tarvix host: the answer of %s is too large (more than %zu bytes); "
                             "the transfer stopped\n",
                     Split(t.url).bare.c_str(), S().maxAnswer);
    else if (t.done && t.result == CURLE_OPERATION_TIMEDOUT)
        std::fprintf(stderr, "tarvix host: %s did not answer in time: the transfer timed out "
                             "after %ld ms\n",
                     Split(t.url).bare.c_str(), TimeoutMs(t.settings.timeout));
    return false;
}

// A transfer without a queue, moved on by its caller until bytes wait or it ended.
void Drive(Transfer& t) {
    if (!t.started) Start(t);
    // Blocks the caller. TimeoutMs gives every exchange a time-out of at most ten minutes, so the
    // wait for a silent server ends. curl is let go on only when the buffer is empty, since the
    // loop runs only then.
    while (!t.done && t.received.size() == t.taken) {
        if (t.paused) {
            t.paused = false;
            Curl().easy_pause(t.easy, CURLPAUSE_CONT);
        }
        // The exchange was started again with new handles, so the loop begins anew instead of
        // waiting on the old state.
        if (Perform(t)) continue;
        if (!t.done && t.received.size() == t.taken)
            Curl().multi_poll(t.multi, nullptr, 0, kPollMs, nullptr);
    }
}

// Does nothing until ReadAsync has left a read, so a request is not sent while the caller is still
// adding headers or writing the body. Each run moves the transfer on by one step and returns to
// the queue.
void Pump(void* data) {
    Transfer& t = *static_cast<Transfer*>(data);
    if (!t.read.active) return;
    if (!t.started) Start(t);
    if (t.paused && t.received.size() - t.taken < kBuffered / 2) {
        // Cleared before the call, because curl may deliver the held chunk from within easy_pause
        // and Received may then pause again; clearing it afterwards would lose that pause.
        t.paused = false;
        Curl().easy_pause(t.easy, CURLPAUSE_CONT);
    }
    // While enough waits to be read, the transfer is not moved on.
    if (!t.done && t.received.size() - t.taken < t.read.count + kBuffered / 2 && Perform(t))
        return;
    const size_t available = t.received.size() - t.taken;
    // With 100 bytes wanted, 40 waiting and the answer still running, the read stays pending for
    // the next run. Once the answer has ended the 40 are handed over, so a short read means the
    // end, and code tells whether it was a good one.
    if (available < t.read.count && !t.done) {
        Curl().multi_poll(t.multi, nullptr, 0, kPollMs, nullptr);
        return;
    }
    const size_t n = std::min(available, t.read.count);
    if (n) std::memcpy(t.read.buffer, t.received.data() + t.taken, n);
    t.taken += n;
    // The read is copied and cleared before done is called, so that done can ask for the next read
    // or close the file. Closing destroys the transfer, so t must not be used after the call.
    PendingRead r = t.read;
    t.read = PendingRead();
    const int32_t code = t.done ? EndCode(t) : 0;
    r.done(static_cast<int32_t>(n), code, r.data);
}

// --- the network file system ---

TarvPath MakePath(TarvAtom kind, const void* data, const void*) {
    const char* name = Host::Get().AtomName(kind);
    if (name && std::strcmp(name, "Cstring") == 0 && data) { // read by the caller itself
        TarvPath path = fs::NewPath(&kNetFileSys, static_cast<const char*>(data));
        S().queues[path] = nullptr;
        return path;
    }
    if (!name || std::strcmp(name, "EFSOpenData") != 0 || !data) return nullptr;
    auto* open = static_cast<const TarvEFSOpenData*>(data);
    // The size comes first, so that the fields of a shorter record are not read.
    if (open->size < sizeof(TarvEFSOpenData) || !open->url || !open->queue) return nullptr;
    TarvPath path = fs::NewPath(&kNetFileSys, open->url);
    S().queues[path] = open->queue;
    return path;
}

// Forgets the queue of the path alone. Transfers already opened on it have their own pointer to
// the queue and go on.
void ReleasePath(TarvPath path) {
    S().queues.erase(path);
}

// Sends nothing yet: connection, headers, credentials and body can be set until the first read, or
// an empty write, starts the exchange. The scheme has to be in lower case.
int32_t Open(TarvPath path, int32_t mode, TarvFile* file) {
    auto q = S().queues.find(path);
    if (q == S().queues.end()) return kTarvFileErrUnknownKind;
    const std::string& url = fs::PathRec(path).path;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return kTarvFileErrBadName;
    auto t = std::make_unique<Transfer>();
    t->url = url;
    t->queue = q->second;
    t->mode = mode;
    TarvFile handle = reinterpret_cast<TarvFile>(t.get());
    // Given the bare pointer, so the entry must leave the queue before the transfer is destroyed,
    // as Close sees to. A pump of 0 stands for no entry.
    if (t->queue) t->pump = t->queue->add(t->queue->self, &Pump, t.get());
    S().transfers.emplace(handle, std::move(t));
    *file = handle;
    return kTarvFileOK;
}

bool OwnsFile(TarvFile file) {
    return S().transfers.count(file) != 0;
}

int32_t Close(TarvFile file) {
    auto it = S().transfers.find(file);
    if (it == S().transfers.end()) Bad();
    // Ownership moves to this function, so the transfer lives until its pump entry has been
    // removed; its destructor then stops curl on return.
    std::unique_ptr<Transfer> t = std::move(it->second);
    S().transfers.erase(it);
    if (t->pump) t->queue->remove(t->queue->self, t->pump);
    return kTarvFileOK;
}

// Answers of transfers with a queue come through entry 7 only.
int32_t ReadSync(TarvFile file, void* buffer, int32_t count) {
    Transfer& t = TransferOf(file);
    if (count < 0 || (count > 0 && !buffer)) Bad();
    if (t.queue || count == 0) return 0;
    Drive(t);
    const size_t n = std::min(t.received.size() - t.taken, static_cast<size_t>(count));
    // Raised only when no bytes are left, so what arrived before a failure is still delivered
    // first. A plain end returns 0.
    if (n == 0 && t.done && EndCode(t) != 0) Host::Get().Raise(static_cast<uint32_t>(EndCode(t)));
    std::memcpy(buffer, t.received.data() + t.taken, n);
    t.taken += n;
    return static_cast<int32_t>(n);
}

int32_t Write(TarvFile file, const void* buffer, int32_t count) {
    Transfer& t = TransferOf(file);
    if (count < 0 || (count > 0 && !buffer)) Bad();
    // After the start the body must stay in place for curl, so adding to it is refused.
    if (!(t.mode & kTarvFileWrite) || t.started) Host::Get().Raise(kTarvFileErrBadFile);
    if (count == 0 && !t.queue) { // the body is complete: the request goes
        // Returns when the first bytes of the answer wait or the transfer has ended, so HTTPStatus
        // can be asked next. A failed transfer does not raise here but at a read that finds no
        // bytes left.
        Drive(t);
        return 0;
    }
    t.body.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    return count;
}

const fs::ForeignFileSys kProcs = {&MakePath, &ReleasePath, &Open, &OwnsFile,
                                   &Close,    &ReadSync,    &Write};

// --- entries ---

TarvFileSys FileSys() {
    return &kNetFileSys;
}
int32_t Status() {
    return S().ready ? 0 : 1;
}
int32_t BeginUse() {
    if (S().refuseUse) return 1;
    ++S().users;
    return 0;
}
void EndUse() {
    if (S().users > 0) --S().users;
}
int32_t HTTPStatus(TarvFile file) {
    Transfer& t = TransferOf(file);
    // easy is null after AbortRead, and the status last stored is returned then; before an
    // exchange starts that is 0.
    if (t.easy && t.started && !t.done) // the status line may have come already
        Curl().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.http);
    return static_cast<int32_t>(t.http);
}
int32_t ReadAsync(TarvFile file, void* buffer, int32_t count, TarvInetReadDoneProc done,
                  void* data) {
    Transfer& t = TransferOf(file);
    if (count < 0 || !done || (count > 0 && !buffer)) Bad();
    // One read at a time: 1 tells the caller that the new one was not taken.
    if (t.read.active) return 1;
    t.read = PendingRead{true, static_cast<uint8_t*>(buffer), static_cast<size_t>(count), done, data};
    return 0;
}
// Drops the pending read without calling its done procedure and frees the curl handles at once.
// EndCode turns the stored result into kTarvInetAborted. Bytes already received stay in the
// buffer.
void AbortRead(TarvFile file) {
    Transfer& t = TransferOf(file);
    t.read = PendingRead();
    t.Stop();
    t.done = true;
    t.result = CURLE_ABORTED_BY_CALLBACK;
}
TarvInetConnection OpenConnection(const char* agent, const char* const* accept, int32_t) {
    if (!S().ready) return nullptr;
    auto c = std::make_unique<TarvInetConnectionRec>();
    c->agent = agent ? agent : "";
    // accept is a list ended by a null pointer; a null list is an empty one.
    for (; accept && *accept; ++accept)
        c->accept.emplace_back(*accept);
    TarvInetConnection handle = c.get();
    S().connections.emplace(handle, std::move(c));
    return handle;
}
// Transfers bound to the connection stay open, and those already started go on with their copy of
// its settings.
void CloseConnection(TarvInetConnection c) {
    if (!S().connections.erase(c)) Bad();
}
void BindConnection(TarvFile file, TarvInetConnection c) {
    // Called for its check alone: an unknown connection raises before the transfer is changed.
    ConnectionOf(c);
    TransferOf(file).connection = c;
}
void AddHeader(TarvFile file, const char* name, const char* value) {
    if (!name || !value) Bad();
    TransferOf(file).headers.push_back(std::string(name) + ": " + value);
}
void SetCredentialsProc(TarvFile file, TarvInetCredentialsProc proc, void* data) {
    Transfer& t = TransferOf(file);
    t.credentials = proc;
    t.credentialsData = data;
}
void StoreCredentials(const char* host, const char* realm, const char* user,
                      const char* password) {
    S().store.push_back(StoredCredentials{host ? host : "", realm ? realm : "", user ? user : "",
                                          password ? password : ""});
}
void SetOptions(TarvInetConnection c, const TarvInetOptions* options) {
    if (!options || options->size < sizeof(TarvInetOptions)) Bad();
    TarvInetConnectionRec& rec = ConnectionOf(c);
    // Without a list of time-outs the value is 0, which TimeoutMs turns into the bound of ten
    // minutes.
    rec.timeout = options->timeouts ? options->timeouts[0] : 0;
    rec.connectTimeout = options->connectTimeout;
}
void SetSwitch(TarvInetConnection c, int32_t value) {
    ConnectionOf(c).followRedirects = value;
}
int32_t Online() {
    return S().online ? 1 : 0;
}

void Install(Host& h) {
    S().transfers.clear();
    State fresh;
    // The fresh state replaces all that the Set functions and MapHost have stored, so they must be
    // called after the host is built.
    std::swap(S(), fresh);
    fs::AddForeignFileSys(&kNetFileSys, &kProcs);
    using namespace TarvInetAxes;
    const char* t = "InetAxes";
    h.Define<&FileSys>(t, kFileSys);
    h.Define<&Status>(t, kStatus);
    h.Define<&BeginUse>(t, kBeginUse);
    h.Define<&EndUse>(t, kEndUse);
    h.Define<&HTTPStatus>(t, kHTTPStatus);
    h.Define<&ClassifyURL>(t, kURLKind);
    h.Define<&ReadAsync>(t, kReadAsync);
    h.Define<&AbortRead>(t, kAbortRead);
    h.Define<&OpenConnection>(t, kOpenConnection);
    h.Define<&CloseConnection>(t, kCloseConnection);
    h.Define<&BindConnection>(t, kBindConnection);
    h.Define<&AddHeader>(t, kAddHeader);
    h.Define<&SetCredentialsProc>(t, kSetCredentialsProc);
    h.Define<&StoreCredentials>(t, kStoreCredentials);
    h.Define<&SetOptions>(t, kSetOptions);
    h.Define<&SetSwitch>(t, kSetSwitch);
    h.Define<&Online>(t, kOnline);
}

const HostModule module("InetAxes", &Install);

} // namespace

void SetCABundle(std::string path) {
    S().caBundle = std::move(path);
}
void SetReady(bool ready) {
    S().ready = ready;
}
void SetOnline(bool online) {
    S().online = online;
}
void SetRefuseUse(bool refuse) {
    S().refuseUse = refuse;
}
// Start hands the rules to curl, so they affect exchanges started later. Only the connection is
// redirected: the address, and the host name a certificate is checked against, stay the same.
void MapHost(const std::string& host, int port) {
    // Both default ports: an address without a port reaches the test's server.
    for (const char* scheme_port : {"80", "443"})
        S().connectTo.push_back(host + ":" + scheme_port + ":127.0.0.1:" + std::to_string(port));
}

// Start gives the limit to curl and Received reads it at each chunk, so it should be set before a
// transfer starts.
void SetMaxAnswer(size_t bytes) {
    S().maxAnswer = bytes;
}
const std::vector<Exchange>& Exchanges() {
    return S().exchanges;
}
const std::vector<StoredCredentials>& CredentialStore() {
    return S().store;
}
size_t OpenTransfers() {
    return S().transfers.size();
}
size_t OpenConnections() {
    return S().connections.size();
}
int32_t ServiceUsers() {
    return S().users;
}

} // namespace tarv::host::net
