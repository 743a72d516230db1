// Host entries: every entry records its calls and can be told to fail with a code.
#pragma once
#include <TarvBase.h>

#include <cinttypes>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tarv::host {

struct EntryState {
    std::string_view table; // the name its table keeps
    unsigned entry = 0;
    uint64_t calls = 0;
    std::optional<uint32_t> failCode; // raise this code instead of running the entry
};

// The innermost entry running on this thread and the code that called it: what makes the host
// objects the plug-in owns (PluginObjects.h).  Every entry call reads and writes it, so it sits
// in the static TLS block (the host library is loaded with the program) and is reached without
// a call to the TLS resolver.
struct RunningEntry {
    const EntryState* state = nullptr;
    const void* caller = nullptr;
};
[[gnu::tls_model("initial-exec")]] inline thread_local RunningEntry tRunningEntry;

// Whether the host keeps its call log (implemented by the host).
bool RecordingCalls();
// Adds a call with its formatted arguments to the host's log (implemented by the host).
void RecordCall(const EntryState& state, std::string args);
// Raises a host error (implemented by the host's frames).
[[noreturn]] void RaiseHostError(uint32_t code);

template <class T> std::string FormatArg(const T& v) {
    char buf[32];
    if constexpr (std::is_same_v<T, const char*>) {
        // An input string; a non-const char* is an output buffer and is not read.
        return v ? std::string("\"") + v + "\"" : std::string("null");
    } else if constexpr (std::is_pointer_v<T>) {
        return v ? std::string("ptr") : std::string("null");
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        snprintf(buf, sizeof buf, "0x%" PRIX64, static_cast<uint64_t>(v));
        return buf;
    } else if constexpr (std::is_floating_point_v<T>) {
        snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
        return buf;
    } else {
        return "?";
    }
}

template <class... A> std::string FormatArgs(const A&... a) {
    std::string s = "(";
    bool first = true;
    ((s += (first ? "" : ", ") + FormatArg(a), first = false), ...);
    return s + ")";
}

// Counts a call of the entry; the arguments are formatted and logged only while the host
// records calls.
template <class... A> void NoteEntryCall(EntryState& state, const A&... a) {
    ++state.calls;
    if (RecordingCalls()) RecordCall(state, FormatArgs(a...));
}

// The procedure placed in a table for the host function Fn: logs, honours the fail switch,
// then runs Fn.  Reached only through the tables, so neither the procedures nor their states
// are exported: each state is then read without a symbol the loader must look up at start.
template <auto Fn> struct [[gnu::visibility("hidden")]] EntryThunk;
template <class R, class... A, R (*Fn)(A...)> struct [[gnu::visibility("hidden")]] EntryThunk<Fn> {
    static inline EntryState* state = nullptr;
    static R Call(A... a) {
        struct Scope {
            RunningEntry outer = tRunningEntry;
            ~Scope() { tRunningEntry = outer; }
        } scope;
        tRunningEntry = {state, __builtin_return_address(0)};
        if (state) {
            NoteEntryCall(*state, a...);
            if (state->failCode) RaiseHostError(*state->failCode);
        }
        return Fn(a...);
    }
};

} // namespace tarv::host
