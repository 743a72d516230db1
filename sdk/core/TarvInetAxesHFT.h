// The host's network service "InetAxes" (version 0x90000), the progress window of "TarvView"
// and the trust manager of "CoreTool".
//
// A transfer is a file of the service's file system (entry 1): a path of the kind
// "EFSOpenData" (TarvSupport entry 52 with a TarvEFSOpenData record) opened with TarvSupport
// entry 26 (mode 1 to fetch, 3 to post), bound to a connection of entry 19, given its headers,
// written with TarvSupport entry 35 (the request body) and read with entry 7 in pieces that
// complete through the caller's callback queue: the service adds its work to the queue and
// the caller runs the queue while it waits, so everything happens on the caller's thread.
// A read completes with the requested count while more of the answer follows, and with fewer
// bytes (possibly none) at its end.  TarvSupport entry 29 closes the transfer; the service
// then takes its entries off the queue.
//
// Addresses are http or https only, and so are redirects; https checks the server's chain and
// host name.  Service codes (negative; the read completion's error): see TarvInetError.
#pragma once
#include "TarvBase.h"
#include "TarvFileHFT.h"

extern "C" {
typedef struct TarvInetConnectionRec* TarvInetConnection;

// The queue through which the service schedules its work on the caller's thread.  Each
// entry runs once each time the caller runs it (round robin), until removed.
typedef void (*TarvEFSQueueProc)(void* data);
struct TarvEFSCallbackQueue {
    void* self;
    // Adds an entry; answers its handle (never 0).
    uint32_t (*add)(void* self, TarvEFSQueueProc proc, void* data);
    // Removes it (an entry removing itself while it runs is unlinked when it returns).
    void (*remove)(void* self, uint32_t handle);
};

// The path data of the kind "EFSOpenData".
struct TarvEFSOpenData {
    uint32_t size;               // sizeof(TarvEFSOpenData)
    const char* url;             // the full address, user information included
    TarvEFSCallbackQueue* queue; // lives until the file is closed
};

// Entry 29's record: time-outs in milliseconds.
struct TarvInetOptions {
    uint32_t size;           // sizeof(TarvInetOptions)
    const int32_t* timeouts; // {the whole transfer (0: no limit), 0}
    int32_t connectTimeout;  // reaching the server
};

// Called through the queue when a read ends: the bytes put into the buffer and the service
// code (0, or a TarvInetError).
typedef void (*TarvInetReadDoneProc)(int32_t count, int32_t error, void* data);

// Asked when the server wants credentials: server (host name), realm, where to put a user
// name and a password (zero-terminated copies in host memory, TarvSupport entry 1, which the
// service frees), the proxy and further-request counts, the caller's data and the attempt
// (0 first).  Answers non-zero when it supplied both.
typedef TarvBool32 (*TarvInetCredentialsProc)(const char* server, const char* realm, char** user,
                                               char** password, int32_t proxyCount,
                                               int32_t furtherCount, void* data, int32_t attempt);

// The trust manager's request (kind 3): may the document's code reach url?
struct TarvURLAccessRequest {
    uint32_t size;        // sizeof(TarvURLAccessRequest)
    void* document;       // the access identifier
    const char* url;      // UTF-8
    uint16_t askUser;     // non-zero: the user may be asked
    const char* prompt;   // UTF-8, shown when the user is asked
    uint16_t userAnswered; // set when the user was asked
};
} // extern "C"

constexpr uint32_t kTarvInetAxesVersion = 0x90000;

enum TarvInetError : int32_t {
    kTarvInetAborted = -1,
    kTarvInetUnspecified = -2,
    kTarvInetAuthorization = -3,
    kTarvInetNoMemory = -4,
    kTarvInetTimeout = -5,
    kTarvInetServerNotFound = -6,
    kTarvInetProxy = -7,
    kTarvInetNoConnection = -8,
    kTarvInetInvalidResponse = -9,
    kTarvInetConnectionLost = -10,
    kTarvInetSSLCertificate = -11,
    kTarvInetTooManyRedirects = -12,
};

namespace TarvInetAxes {
enum Entry : unsigned {
    kFileSys = 1,             // () -> the service's file system
    kStatus = 2,              // () -> 0 when the service is ready
    kBeginUse = 3,            // () -> 0 when the caller may use it now; pairs with kEndUse
    kEndUse = 4,              // ()
    kHTTPStatus = 6,          // (file) -> the answer's HTTP status, 0 before one came
    kURLKind = 14,            // (address) -> 2 https, 1 http (scheme without case), 0 others
    kReadAsync = 7,           // (file, buffer, count, done, data) -> 0 when the read is queued
    kAbortRead = 8,           // (file): the pending read's completion never runs
    kOpenConnection = 19,     // (agent, accept types ending with null, flags) -> connection
    kCloseConnection = 20,    // (connection)
    kBindConnection = 21,     // (file, connection)
    kAddHeader = 23,          // (file, name, value)
    kSetCredentialsProc = 25, // (file, proc, data)
    kStoreCredentials = 27,   // (host, realm, user, password): what the service remembers
    kSetOptions = 29,         // (connection, options)
    kSetSwitch = 30,          // (connection, value): 1 follows redirects
    kOnline = 33,             // () -> 1 when the host is online
};
using FileSysProc = TarvFileSys (*)(void);
using StatusProc = int32_t (*)(void);
using BeginUseProc = int32_t (*)(void);
using EndUseProc = void (*)(void);
using HTTPStatusProc = int32_t (*)(TarvFile file);
using URLKindProc = int32_t (*)(const char* address);
using ReadAsyncProc = int32_t (*)(TarvFile file, void* buffer, int32_t count,
                                  TarvInetReadDoneProc done, void* data);
using AbortReadProc = void (*)(TarvFile file);
using OpenConnectionProc = TarvInetConnection (*)(const char* agent, const char* const* accept,
                                                  int32_t flags);
using CloseConnectionProc = void (*)(TarvInetConnection connection);
using BindConnectionProc = void (*)(TarvFile file, TarvInetConnection connection);
using AddHeaderProc = void (*)(TarvFile file, const char* name, const char* value);
using SetCredentialsProcProc = void (*)(TarvFile file, TarvInetCredentialsProc proc, void* data);
using StoreCredentialsProc = void (*)(const char* host, const char* realm, const char* user,
                                      const char* password);
using SetOptionsProc = void (*)(TarvInetConnection connection, const TarvInetOptions* options);
using SetSwitchProc = void (*)(TarvInetConnection connection, int32_t value);
using OnlineProc = int32_t (*)(void);
} // namespace TarvInetAxes

// The progress window ("TarvView"): shown around a long exchange.
namespace TarvUiProgress {
enum Entry : unsigned {
    // Numbers of the stand-in's own: 231 is the tool-bar button's help kind.
    kBegin = 960,     // (): shows the window and begins its operation
    kSetText = 961,   // (UTF-8 text)
    kCancelled = 962, // () -> non-zero when the user pressed its cancel button
    kEnd = 963,       // (): ends the operation and closes the window
};
using BeginProc = void (*)(void);
using SetTextProc = void (*)(const char* text);
using CancelledProc = TarvBool32 (*)(void);
using EndProc = void (*)(void);
} // namespace TarvUiProgress

// The trust manager ("CoreTool").
namespace TarvToolRequest {
enum Entry : unsigned {
    kRequest = 300, // (kind, record) -> answer; kind 3: TarvURLAccessRequest, 1 allowed
};
constexpr int32_t kURLAccess = 3;
using RequestProc = int32_t (*)(int32_t kind, void* record);
} // namespace TarvToolRequest
