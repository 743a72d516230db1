// The plug-in's client of the maker's interface broker: start-up and shut-down, lookup and
// re-lookup of named interfaces, the broker's errors as exceptions, and the registry of client
// objects that let go of broker resources when the client stops.  The broker is reached
// through the host's "TarvFrameworks" table (sdk/core/TarvFrameworks.h).
#pragma once
#include <TarvFrameworks.h>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace Fyb_T_NMT {

// A broker error handle (or none) as an exception; copies share the handle.
class CFybError : public std::exception {
public:
    // A new broker error (the error interface's NewError).
    CFybError(const char* message, const char* component, int32_t id, int32_t info1, int32_t info2);
    // Takes over one reference of the handle.
    explicit CFybError(FybError adopted) noexcept : error_(adopted) {}
    CFybError(const CFybError& other) noexcept;
    CFybError& operator=(const CFybError&) = delete;
    ~CFybError() override;

    const char* what() const noexcept override { return Message(); }
    // "Invalid CFybError" without a handle.
    const char* Message() const noexcept;
    // Empty without a handle.
    const char* Component() const noexcept;
    FybError Handle() const { return error_; }

private:
    FybError error_;
};

// An element of one of the client's registries: linked in when constructed (at the front, or
// at the back when asked), unlinked when destroyed.
class LazyTerminate {
public:
    enum class List { Lazy, Purge };
    explicit LazyTerminate(List list = List::Lazy, bool atBack = false);
    virtual ~LazyTerminate();
    LazyTerminate(const LazyTerminate&) = delete;
    LazyTerminate& operator=(const LazyTerminate&) = delete;

    // Called in list order when the client starts; false stops the start.
    virtual bool Start() { return true; }
    // Undoes Start when a later element failed.
    virtual void Stop() {}
    // Lets go of what the element caches from the broker.
    virtual void Terminate() = 0;

    static size_t Count(List list);

private:
    friend struct Registry;
    List list_;
    LazyTerminate* prev_ = nullptr;
    LazyTerminate* next_ = nullptr;
};

} // namespace Fyb_T_NMT

// A procedure of an interface: its short name and the broker's exported name.
struct FybProcPair {
    const char* shortName;
    const char* procName;
};

// An interface the client looks up: its name, its procedures and the pointers found, with the
// broker's unregister counter at the last successful lookup.
struct FybInterfaceTable {
    const char* name;
    const FybProcPair* pairs;
    size_t count;
    void** procs;
    int32_t counter = 0;
    bool found = false;
};

// The interfaces of the broker that the client uses.
FybInterfaceTable& FybErrorInterface();
FybInterfaceTable& FybStringInterface();
FybInterfaceTable& FybMemoryInterface();
FybInterfaceTable& FybContainerInterface();
FybInterfaceTable& FybCacheInterface();
FybInterfaceTable& FybFilterInterface();
FybInterfaceTable& FybSharedBuffInterface();

// Method lists of data objects that other components hand over as broker instances.
extern const FybProcPair kFybDataBlockStreamMethods[2];
extern const FybProcPair kFybSizedDataStoreMethods[1];
extern const FybProcPair kFybDataStoreMethods[1];

// The broker's get-procedure-address function as the host hands it over, or null.
FybGetProcAddressProc FybGetGetProcAddress();

bool FybInitialize(FybGetProcAddressProc gpa);
void FybTerminate();
bool FybIsInitialized();

// Null without a get-procedure-address function; a missing procedure throws CFybError (empty
// message, component "Fyb") once the client has started, and answers null while it starts.
void* FybGetProc(const char* interfaceName, const char* shortName, const char* procName);
// Looks the procedures up from the last to the first; false at the first one missing.
bool FybGetInterface(const FybProcPair* pairs, size_t count, const char* interfaceName, void** out);
// Looks the interface up again when the broker's counter changed since its last lookup;
// CFybError ("Missing Interface", "Fyb") when it cannot be had.
void FybGuard(FybInterfaceTable& table);
// The broker's unregister counter now (0 before start-up).
int32_t FybUnregisterCount();

[[noreturn]] void FybThrowError(const char* message, const char* component, int32_t id,
                                int32_t info1, int32_t info2);
// "BRV" error 1 (out of memory) throws std::bad_alloc; any other error CFybError with the
// handle (which the exception takes over).
[[noreturn]] void FybThrowFromError(FybError error);
// Whether the error is the broker's out-of-memory error ("BRV" error 1).
bool FybIsOutOfMemory(FybError error);
// Fills out with the instance's methods; with required set, false at the first missing one.
bool FybGetInstanceMethods(const FybProcPair* methods, size_t count, void* instance, bool required,
                           void** out);

// Splits a copy of text (cut to size - 1 bytes) at separator: first is the part before the
// first separator, middle what follows up to a second separator, last the rest.  Without a
// separator middle is the whole copy; a null or empty text gives null for all three.
void SplitAtSeparator(const char* text, char separator, size_t size, char* buffer, char** first,
                      char** last, char** middle);
