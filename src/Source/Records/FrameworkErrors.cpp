// The broker's errors as exceptions, and the lookup of an instance's methods.
#include "Framework.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace Fyb_T_NMT {
namespace {

FybInterfaceTable& Errors() {
    return FybErrorInterface();
}
template <class F> F ErrorProc(size_t i) {
    return reinterpret_cast<F>(Errors().procs[i]);
}

} // namespace

CFybError::CFybError(const char* message, const char* component, int32_t id, int32_t info1,
                     int32_t info2)
    : error_(nullptr) {
    // The guard would throw this very class: look the interface up without it.
    FybInterfaceTable& t = Errors();
    int32_t now = FybUnregisterCount();
    if (!t.found || t.counter != now) {
        t.found = FybGetInterface(t.pairs, t.count, t.name, t.procs);
        t.counter = now;
    }
    if (t.found) error_ = ErrorProc<FybNewErrorProc>(0)(message, component, id, info1, info2);
}

CFybError::CFybError(const CFybError& other) noexcept
    : std::exception(other), error_(other.error_) {
    if (error_) ErrorProc<FybErrorAddRefProc>(2)(error_);
}

CFybError::~CFybError() {
    if (error_) ErrorProc<FybErrorReleaseProc>(3)(error_);
}

const char* CFybError::Message() const noexcept {
    if (!error_) return "Invalid CFybError";
    const char* m = ErrorProc<FybErrorGetMessageProc>(4)(error_);
    return m ? m : "";
}

const char* CFybError::Component() const noexcept {
    if (!error_) return "";
    const char* c = ErrorProc<FybErrorGetComponentProc>(5)(error_);
    return c ? c : "";
}

} // namespace Fyb_T_NMT

using Fyb_T_NMT::CFybError;

void FybThrowError(const char* message, const char* component, int32_t id, int32_t info1,
                   int32_t info2) {
    throw CFybError(message, component, id, info1, info2);
}

bool FybIsOutOfMemory(FybError error) {
    if (!error) return false;
    const char* component = Fyb_T_NMT::ErrorProc<FybErrorGetComponentProc>(5)(error);
    return component && std::strcmp(component, "BRV") == 0 &&
           Fyb_T_NMT::ErrorProc<FybErrorGetIDProc>(6)(error) == 1;
}

void FybThrowFromError(FybError error) {
    CFybError e(error); // takes the reference
    if (FybIsOutOfMemory(error)) throw std::bad_alloc();
    throw e;
}

bool FybGetInstanceMethods(const FybProcPair* methods, size_t count, void* instance, bool required,
                           void** out) {
    FybGuard(FybStringInterface());
    FybGuard(FybContainerInterface());
    auto newAtom = reinterpret_cast<FybNewStringAtomProc>(FybStringInterface().procs[0]);
    auto deleteAtom = reinterpret_cast<FybDeleteStringAtomProc>(FybStringInterface().procs[1]);
    auto getMethod = reinterpret_cast<FybGetMethodProc>(FybContainerInterface().procs[9]);
    for (size_t i = 0; i < count; ++i) {
        FybStringAtom shortName = nullptr, procName = nullptr;
        FybError e1 = newAtom(methods[i].shortName, &shortName);
        FybError e2 = e1 ? nullptr : newAtom(methods[i].procName, &procName);
        if (e1 || e2 || !shortName || !procName) {
            for (FybError e : {e1, e2}) {
                if (e) CFybError drop(e);
            }
            if (shortName) deleteAtom(shortName);
            if (procName) deleteAtom(procName);
            throw std::bad_alloc();
        }
        void* method = nullptr;
        FybError err = getMethod(instance, shortName, procName, required ? 1 : 0, &method);
        deleteAtom(shortName);
        deleteAtom(procName);
        if (err) FybThrowFromError(err);
        out[i] = method;
        if (required && !method) return false;
    }
    return true;
}

void SplitAtSeparator(const char* text, char separator, size_t size, char* buffer, char** first,
                      char** last, char** middle) {
    *first = *last = *middle = nullptr;
    if (!text || !*text || !buffer || size == 0) return;
    size_t n = strnlen(text, size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    char* sep = std::strchr(buffer, separator);
    if (!sep) {
        *middle = buffer;
        return;
    }
    *sep = '\0';
    *first = buffer;
    *middle = sep + 1;
    if (char* second = std::strchr(*middle, separator)) {
        *second = '\0';
        *last = second + 1;
    }
}
