#include "MeetingServer.h"

#include "AlertRecord.h"
#include "CHxText.h"
#include "CPrefsCab.h"
#include "CWyDoc.h"
#include "HostedServicesPrefs.h"
#include "StringTable.h"

#include <HostAccess.h>
#include <HostFrame.h>

#include <TarvFileHFT.h>
#include <TarvInetAxesHFT.h>
#include <TarvViewLanguageHFT.h>
#include <TarvWebLinkHFT.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kAgent = "Mozilla/3.0 (compatible; Tarvix 9.0)";
constexpr size_t kReplySize = 2048;
constexpr int32_t kTimeout = 30000;

// Wipes a text that held credentials.
struct Wiped {
    std::string& s;
    ~Wiped() { std::fill(s.begin(), s.end(), '\0'); }
};

// The service's work runs through this queue on our thread.
struct Queue {
    struct Entry {
        uint32_t handle;
        TarvEFSQueueProc proc;
        void* data;
    };
    std::vector<Entry> entries;
    uint32_t last = 0;
    size_t next = 0;
    TarvEFSCallbackQueue face{this, &Add, &Remove};

    static uint32_t Add(void* self, TarvEFSQueueProc proc, void* data) {
        auto* q = static_cast<Queue*>(self);
        q->entries.push_back({++q->last, proc, data});
        return q->last;
    }
    static void Remove(void* self, uint32_t handle) {
        auto* q = static_cast<Queue*>(self);
        for (auto& e : q->entries)
            if (e.handle == handle) e.proc = nullptr;
    }
    bool RunOne() {
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.proc; }),
                      entries.end());
        if (entries.empty()) return false;
        if (next >= entries.size()) next = 0;
        Entry e = entries[next++];
        e.proc(e.data);
        return true;
    }
};

struct Read {
    TarvFile file = nullptr;
    bool done = false;
    int32_t count = 0;
    int32_t error = 0;
};

extern "C" void ReadDone(int32_t count, int32_t error, void* data) {
    auto* r = static_cast<Read*>(data);
    r->count = count;
    r->error = error;
    r->done = true;
}

template <class F> F Inet(unsigned n) {
    return HostEntry<F>(gInetAxesHFT, n);
}
template <class F> F Support(unsigned n) {
    return HostEntry<F>(gTarvSupportHFT, n);
}

bool SameText(TarvText a, TarvText b) {
    if (!a || !b) return !a && !b;
    CHxText x = CHxText::Borrow(a), y = CHxText::Borrow(b);
    const bool same = x.CompareExact(y) == 0;
    return same;
}

} // namespace

std::string TextBetween(const std::string& reply, const char* first, const char* open, const char* close) {
    size_t a = reply.find(first);
    if (a == std::string::npos) return {};
    a += std::strlen(first);
    if (a >= reply.size()) return {};
    size_t b = reply.find(open, a);
    if (b == std::string::npos) return {};
    b += std::strlen(open);
    if (b >= reply.size()) return {};
    size_t c = reply.find(close, b);
    if (c == std::string::npos) return {};
    return reply.substr(b, c - b);
}

std::string UrlServerBase(const std::string& address) {
    size_t s = address.find("//");
    if (s == std::string::npos) return {};
    size_t slash = address.find('/', s + 2);
    return slash == std::string::npos ? address : address.substr(0, slash);
}

std::string UrlPathPart(const std::string& address) {
    size_t s = address.find("//");
    if (s == std::string::npos) return {};
    size_t slash = address.find('/', s + 2);
    return slash == std::string::npos ? std::string() : address.substr(slash);
}

bool IsAcceptableServerBase(const std::string& base) {
    size_t start;
    if (base.rfind("http://", 0) == 0)
        start = 7;
    else if (base.rfind("https://", 0) == 0)
        start = 8;
    else
        return false;
    if (base.size() <= start) return false;
    if (base.find("..") != std::string::npos) return false;
    for (size_t i = start; i < base.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(base[i]);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool SplitMeetingURL(const std::string& address, std::string& base, std::string& path) {
    base = UrlServerBase(address);
    path = UrlPathPart(address);
    return IsAcceptableServerBase(base);
}

void PreferSecureHost(const std::string& host, const std::string& secureHost, std::string& base) {
    auto bare = [](const std::string& h) {
        size_t s = h.find("://");
        return s == std::string::npos ? h : h.substr(s + 3);
    };
    if (!secureHost.empty()) {
        base = "https://" + bare(secureHost);
    } else if (!host.empty()) {
        if (host.find("://") != std::string::npos) {
            base = host;
        } else {
            size_t s = base.find("://");
            base = (s == std::string::npos ? std::string("http") : base.substr(0, s)) + "://" + host;
        }
    }
}

void AppendFormEncoded(std::string& out, const std::string& text) {
    if (text.empty()) return;
    std::string encoded;
    encoded.reserve(text.size());
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '*' || c == '_') {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    out += encoded;
    std::fill(encoded.begin(), encoded.end(), '\0');
}

std::string FormEncode(const char* text) {
    std::string out;
    AppendFormEncoded(out, text ? text : "");
    return out;
}

bool MeetingServer_Post(const std::string& address, const std::string& body, char* buffer, size_t size,
                        bool* noConnection) {
    if (noConnection) *noConnection = false;
    if (size) buffer[0] = 0;
    CWyCursor busy;
    Queue queue;
    TarvInetConnection connection = nullptr;
    TarvFile file = nullptr;
    bool ok = false;
    size_t have = 0;
    auto failedToConnect = [&](int32_t error) {
        if (noConnection && (error == kTarvInetNoConnection || error == kTarvInetServerNotFound))
            *noConnection = true;
    };
    try {
        const char* accept[] = {"*/*", nullptr};
        connection = HX_HOST_CALL("MeetingServer", Inet<TarvInetAxes::OpenConnectionProc>(
                                                       TarvInetAxes::kOpenConnection)(kAgent, accept, 5));
        if (connection) {
            const int32_t timeouts[2] = {kTimeout, 0};
            TarvInetOptions options{sizeof(TarvInetOptions), timeouts, kTimeout};
            HX_HOST_CALL("MeetingServer", (Inet<TarvInetAxes::SetOptionsProc>(TarvInetAxes::kSetOptions)(
                                               connection, &options), 0));
            TarvFileSys fs = HX_HOST_CALL("MeetingServer", Inet<TarvInetAxes::FileSysProc>(TarvInetAxes::kFileSys)());
            TarvEFSOpenData open{sizeof(TarvEFSOpenData), address.c_str(), &queue.face};
            TarvPath path = HX_HOST_CALL("MeetingServer", Support<TarvFiles::MakePathProc>(TarvFiles::kMakePath)(
                                                              fs, HostAtom("EFSOpenData"), &open, nullptr));
            if (path) {
                HX_HOST_CALL("MeetingServer",
                             Support<TarvFiles::OpenProc>(TarvFiles::kOpen)(fs, path, 3, &file));
                HX_HOST_CALL("MeetingServer",
                             (Support<TarvFiles::ReleasePathProc>(TarvFiles::kReleasePath)(fs, path), 0));
            }
        }
        if (file) {
            HX_HOST_CALL("MeetingServer", (Inet<TarvInetAxes::BindConnectionProc>(TarvInetAxes::kBindConnection)(
                                               file, connection), 0));
            char length[24];
            std::snprintf(length, sizeof length, "%zu", body.size());
            auto add = Inet<TarvInetAxes::AddHeaderProc>(TarvInetAxes::kAddHeader);
            HX_HOST_CALL("MeetingServer", (add(file, "Content-type", "application/x-www-form-urlencoded"), 0));
            HX_HOST_CALL("MeetingServer", (add(file, "Content-length", length), 0));
            auto write = Support<TarvFiles::WriteProc>(TarvFiles::kWrite);
            HX_HOST_CALL("MeetingServer", write(file, body.data(), static_cast<int32_t>(body.size())));
            HX_HOST_CALL("MeetingServer", write(file, body.data(), 0));
            ok = true;
            // Pieces of at most the buffer's free room; the status is asked after each.  Once
            // the buffer is full nothing more is read.
            while (have + 1 < size) {
                Read r;
                r.file = file;
                const int32_t queued = HX_HOST_CALL(
                    "MeetingServer", Inet<TarvInetAxes::ReadAsyncProc>(TarvInetAxes::kReadAsync)(
                                         file, buffer + have, static_cast<int32_t>(size - 1 - have), &ReadDone, &r));
                if (queued != 0) {
                    ok = false;
                    break;
                }
                while (!r.done && queue.RunOne()) {
                }
                if (!r.done || r.error != 0) {
                    failedToConnect(r.error);
                    ok = false;
                    break;
                }
                const int32_t http = HX_HOST_CALL(
                    "MeetingServer", Inet<TarvInetAxes::HTTPStatusProc>(TarvInetAxes::kHTTPStatus)(file));
                if (r.count > 0) have += static_cast<size_t>(r.count);
                if (http != 200 && http != 202 && http != 204) {
                    ok = false;
                    break;
                }
                if (r.count <= 0) break;
            }
            if (size && have >= size) have = size - 1;
            if (size) buffer[have] = 0;
        } else if (noConnection) {
            *noConnection = true; // the service could not open the address
        }
    } catch (const asraise_error&) {
        ok = false;
    } catch (const HxUtil::ChainedException&) {
        ok = false;
    }
    if (file) WithHostFrame([&] { Support<TarvFiles::CloseProc>(TarvFiles::kClose)(file); }, [](uint32_t) {});
    if (connection)
        WithHostFrame([&] { Inet<TarvInetAxes::CloseConnectionProc>(TarvInetAxes::kCloseConnection)(connection); },
                      [](uint32_t) {});
    while (queue.RunOne()) {
    }
    return ok;
}

int32_t MeetingServer_Login(const std::string& meetingURL, const char* login, const char* password,
                            const std::string& serverBase, const std::string& meetingPath,
                            const char* accountId, bool externalAuth) {
    std::string base = serverBase.empty() ? UrlServerBase(meetingURL) : serverBase;
    // The password goes into the query: only to a base that passes the check.
    if (!IsAcceptableServerBase(base)) return kMeetingFailed;
    std::string request = base + "/api/xml?action=login&mtgpath=";
    Wiped wipe{request};
    AppendFormEncoded(request, meetingPath);
    request += "&login=";
    AppendFormEncoded(request, login ? login : "");
    request += "&password=";
    AppendFormEncoded(request, password ? password : "");
    if (accountId && *accountId) {
        request += "&account-id=";
        AppendFormEncoded(request, accountId);
    }
    if (externalAuth) request += "&external-auth=use";
    std::vector<char> buffer(kReplySize, 0);
    if (!MeetingServer_Post(request, std::string(), buffer.data(), buffer.size())) return kMeetingFailed;
    const std::string reply(buffer.data());
    const std::string status = TextBetween(reply, "status code", "\"", "\"");
    if (status == "ok") return kMeetingOK;
    if (status.empty()) return kMeetingNoStatus;
    return TextBetween(reply, "subcode", "\"", "\"") == "account-expired" ? kMeetingExpired : kMeetingRefused;
}

int32_t MeetingServer_Request(const std::string& meetingURL, const char* prefix, std::string& accountId,
                              std::string& cookie, std::string& serverBase, std::string& meetingPath,
                              std::string* link) {
    std::vector<char> buffer(kReplySize, 0);
    if (!SplitMeetingURL(meetingURL, serverBase, meetingPath)) return kMeetingNoStatus;
    std::string request = serverBase + (prefix ? prefix : "");
    if (!meetingPath.empty()) {
        request += "mtgpath=";
        AppendFormEncoded(request, meetingPath);
    }
    bool noConnection = false;
    if (!MeetingServer_Post(request, std::string(), buffer.data(), buffer.size(), &noConnection))
        return noConnection ? kMeetingNoStatus : kMeetingFailed;
    const std::string reply(buffer.data());
    accountId = TextBetween(reply, "account-id", "\"", "\"");
    cookie = TextBetween(reply, "cookie", ">", "<");
    const std::string version = TextBetween(reply, "<version", ">", "<");
    const std::string host = TextBetween(reply, "<host", ">", "<");
    const std::string secureHost = TextBetween(reply, "<secure-host", ">", "<");
    if (link) {
        std::string element = TextBetween(reply, link->c_str(), " ", "</link>");
        if (element.empty()) element = TextBetween(reply, link->c_str(), " ", "/>");
        *link = element;
    }
    if (cookie.empty()) return kMeetingNoStatus;
    if (!version.empty()) {
        const std::string number = TextBetween(version, "wevra", "_", "_");
        const long n = std::strtol(number.c_str(), nullptr, 10);
        if (n >= 1 && n <= 509) return kMeetingOldServer;
    }
    PreferSecureHost(host, secureHost, serverBase);
    return kMeetingOK;
}

int32_t MeetingServer_CommonInfo(const std::string& meetingURL, const char* linkName, std::string& accountId,
                                 std::string& cookie, std::string& serverBase, std::string& meetingPath,
                                 std::string& linkURL, bool* loginRequired) {
    std::string element = std::string("<link id=\"") + (linkName ? linkName : "") + "\"";
    const int32_t code = MeetingServer_Request(meetingURL, "/api/xml?action=common-info&", accountId, cookie,
                                               serverBase, meetingPath, &element);
    if (code != kMeetingOK) return code;
    if (element.empty()) return kMeetingNoLink;
    const std::string login = TextBetween(element, "login", "\"", "\"");
    const std::string href = TextBetween(element, "href", "\"", "\"");
    linkURL = href.rfind("http", 0) == 0 ? href : serverBase + href;
    if (loginRequired) *loginRequired = login == "true";
    return kMeetingOK;
}

void ShowWyAlertError(int32_t stringID) {
    QuickOKAlertFromID(nullptr, stringID, nullptr, 0, 0);
}

void ReportMeetingServerError(int32_t code) {
    const char* name = code == 1 || code == 2 ? "IDS_HS_SERVER_CONNECT_FAILED_TARVIX"
                       : code == 3            ? "IDS_HS_OLD_SERVER1_TARVIX"
                       : code == 4            ? "IDS_HS_LOGIN_FAILED_TARVIX"
                                              : nullptr;
    if (name) ShowWyAlertError(StringTableNumber(name));
}

void SyncLockedDownMeetingURL() {
    CHostedServicesPrefs& prefs = GetHostedServicesPrefs();
    CHxText last = CHxText::Adopt(prefs.GetText(kPrefLastTunerURL));
    CPrefsCab lockdown("FeatureLockdown");
    CHxText locked = CHxText::Adopt(lockdown.GetText(kLockdownMeetingURL));
    if (SameText(last.Text(), locked.Text())) return;
    prefs.PutText(kPrefMeetingURL, locked.Text());
    prefs.PutText(kPrefLastTunerURL, locked.Text());
    prefs.Commit(true);
}

void OpenURLInBrowser(const char* address) {
    TarvWebLinkOptions options{sizeof(TarvWebLinkOptions), "_blank"};
    WithHostFrame(
        [&] {
            HostEntry<TarvWebLink::OpenURLProc>(gWebLinkHFT, TarvWebLink::kOpenURL)(nullptr, address, nullptr,
                                                                                    &options);
        },
        [](uint32_t) {});
}

void MakeHelpTopicURL(std::string& out, const char* topic, const char* tail) {
    auto config = [](const char* key) -> std::string {
        auto* v = static_cast<const char*>(WithHostFrame(
            [&] { return HostEntry<TarvCore::GetConfigurationProc>(gCoreHFT, TarvCore::kGetConfiguration)(HostAtom(key)); },
            [](uint32_t) -> const void* { return nullptr; }));
        return v ? v : "";
    };
    char language[TarvViewLanguage::kLanguageCodeSize] = {};
    WithHostFrame([&] { HostEntry<TarvViewLanguage::GetLanguageCodeProc>(gTarvViewHFT, TarvViewLanguage::kGetLanguageCode)(language); },
                  [](uint32_t) {});
    std::string version = config("Version");
    if (version.empty()) version = "9.0";
    CHxText base = CHxText::Adopt(GetHostedServicesPrefs().GetText("Help:RedirectBase"));
    if (!base.Text()) base = CHxText(static_cast<uint16_t>(StringTableNumber("IDS_HS_HELP_REDIRECT_BASE")));
    int32_t length = 0;
    char* baseBytes = base.GetBytes(&length, TextEncoding::Viewer8Bit);
    out.assign(baseBytes ? baseBytes : "", baseBytes ? static_cast<size_t>(length) : 0);
    if (baseBytes) HxUtil::HostFree(baseBytes);
    out += topic ? topic : "";
    out += "?prod=";
    AppendFormEncoded(out, config("Product"));
    const std::string sub = config("Subproduct");
    if (!sub.empty()) {
        out += "&sprod=";
        AppendFormEncoded(out, sub);
    }
    out += "&ver=" + version + "&loc=" + language;
    if (tail) out += tail;
}

void OpenHelpTopic(const char* topic, const char* tail) {
    std::string address;
    MakeHelpTopicURL(address, topic, tail);
    OpenURLInBrowser(address.c_str());
}
