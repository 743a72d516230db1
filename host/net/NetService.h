// The stand-in host's network service: what tests set and read beside the "InetAxes" table.
// Everything is reset when a host is built.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tarv::host::net {

// The CA certificates (a PEM file) that https servers are checked against; empty: the
// system's.
void SetCABundle(std::string path);
// Entry 2 answers 0 when ready; entry 33 answers 1 when online.
void SetReady(bool ready);
void SetOnline(bool online);
// Entry 3 refuses to start the service's use.
void SetRefuseUse(bool refuse);
// Entry 14: 2 for an https address, 1 for http, 0 for anything else (UrlKinds.cpp).
int32_t ClassifyURL(const char* address);

// One exchange as the server saw it asked: method, address without user information, and
// the request headers the caller added.
struct Exchange {
    std::string method, url;
    std::vector<std::string> headers;
    size_t bodySize = 0;
    int32_t connectionTimeout = 0, timeout = 0; // as set through entry 29
    long boundMs = 0;        // the whole transfer's time-out as the service keeps it (never none)
    long connectBoundMs = 0; // and reaching the server's, likewise
};
const std::vector<Exchange>& Exchanges();

// What entry 27 was handed, in order.
struct StoredCredentials {
    std::string host, realm, user, password;
};
const std::vector<StoredCredentials>& CredentialStore();

// Connections to the host name (on ports 80 and 443) go to 127.0.0.1 at the port instead, so a
// test's server answers addresses that name a host and no port.
void MapHost(const std::string& host, int port);

// The most bytes an answer may have (kTarvMaxObjectSize unless a test says less); past it the transfer
// stops and its read fails with kTarvInetNoMemory.
void SetMaxAnswer(size_t bytes);

// Transfers and connections still open (for leak checks).
size_t OpenTransfers();
size_t OpenConnections();
int32_t ServiceUsers();

// The progress window: what it showed, and whether the user presses its cancel button.
void SetProgressCancel(bool cancel);
struct ProgressShown {
    std::vector<std::string> texts;
    bool ended = false;
};
const std::vector<ProgressShown>& ProgressWindows();

// The trust manager: its answer (1 allowed) and whether it says it asked the user; the URLs
// and prompts it was asked with.
void SetTrustAnswer(int32_t answer, bool askedUser);
struct TrustQuestion {
    std::string url, prompt;
    bool askUser = false;
};
const std::vector<TrustQuestion>& TrustQuestions();

// What a command's --online grants: with it the service is online and the trust manager allows
// the addresses it is asked about (without asking the user); without it the service reports
// itself offline and the trust manager refuses.
void SetOnlineAccess(bool online);

} // namespace tarv::host::net
