// The stand-in host: table registry, atoms, callbacks, exception frames, memory and the logs
// that tests read.  One host exists at a time; Reset() builds it anew from a configuration.
#pragma once
#include "BlockList.h"
#include "Table.h"

#include <TarvBase.h>
#include <TarvSupportHFT.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tarv::host {

constexpr uint32_t kReportSame = 0xFFFFFFFEu; // entry 103 reports the published version

// How one table is published.  The host grants every version up to `version` except those
// in `refused`; TarvSupport entry 103 answers `report` (kReportSame: `version`).
struct TableConfig {
    uint32_t version = 0;
    uint32_t report = kReportSame;
    std::set<uint32_t> refused;
};

struct HostConfig {
    std::map<std::string, TableConfig> tables; // a table not listed is missing
    bool foreignRizOreHFT = false;             // another plug-in already publishes "RizOreHFT"
    std::map<std::string, std::string> configuration;
    bool recordCalls = false; // keep the call log (tests that read it ask for it)

    static HostConfig Default();
    HostConfig& Without(const std::string& table);
    HostConfig& RecordingCalls(bool on = true);
    HostConfig& Grant(const std::string& table, uint32_t version, uint32_t report = kReportSame);
};

// The host's own exception type: what a raise becomes when the frame it reaches has no
// raise procedure, or the procedure returned.
struct HostRaise {
    uint32_t code;
};

struct CallRecord {
    std::string table;
    unsigned entry;
    std::string args;
};

struct Acquisition {
    std::string table;
    uint32_t version; // asked
    bool granted;
    std::string via; // "Core" or "CoreTool"
};

// Areas of the host (texts, cabinets, files, ...) add their entries when a host is built.
struct HostModule {
    HostModule(const char* name, void (*install)(class Host&));
};

class Host {
public:
    static Host& Get();
    static Host& Reset(HostConfig config = HostConfig::Default());

    const HostConfig& Config() const { return config_; }

    // Tables.
    Table* Find(std::string_view name);
    Table& Publish(const std::string& name, uint32_t version, uint32_t report = kReportSame);
    template <auto Fn> void Define(std::string_view table, unsigned n) {
        if (Table* t = Find(table)) t->Set<Fn>(n);
    }
    // An entry's stand-in while no other area defines it; a later Define replaces it.
    template <auto Fn> void DefineFallback(std::string_view table, unsigned n) {
        if (Table* t = Find(table); t && !t->IsSet(n)) t->SetFallback<Fn>(n);
    }
    // Replaces what an entry holds on purpose (a wrapper that calls the earlier function).
    template <auto Fn> void Redefine(std::string_view table, unsigned n) {
        if (Table* t = Find(table)) t->Replace<Fn>(n);
    }
    TarvHFT Lookup(TarvAtom atom, uint32_t version, const char* via);
    // "Table:entry" of every published entry that more than one definition set.
    std::vector<std::string> RedefinedEntries() const;
    uint32_t VersionOf(TarvHFT hft) const;
    bool IsValid(TarvHFT hft) const;
    void FailEntry(std::string_view table, unsigned entry, uint32_t code);
    void SetValidity(std::string_view table, bool valid); // TarvSupport entry 57's answer
    // A short-write switch: while on, TarvSupport entry 35 writes half the bytes asked and
    // answers that count, as a full disk would, instead of raising.
    void ShortenWrites(bool on) { shortWrites_ = on; }
    bool ShortensWrites() const { return shortWrites_; }

    // Table servers.
    TarvHFTServer NewServer(const char* name, TarvCallback provider);
    TarvHFT NewServerTable(TarvHFTServer server, uint32_t count);
    TarvHFT NewServerTableEx(TarvHFTServer server, const TarvHFTData* data);
    void ReplaceEntry(TarvHFT hft, uint32_t entry, TarvCallback cb);
    std::vector<std::string> ServerNames() const;
    // The tables servers built, in the order built: name, entries, distinct procedures.
    struct ServedTable {
        std::string name;
        unsigned entries;
        unsigned procedures;
    };
    std::vector<ServedTable> ServedTables();

    // Atoms.
    TarvAtom Atom(std::string_view name);
    const char* AtomName(TarvAtom atom) const;

    // Exception frames.
    void PushFrame(void* frame, TarvRaiseProc raise);
    void PopFrame();
    [[noreturn]] void Raise(uint32_t code);
    // A raise with the failure's own words, which the host's programs tell after the code's
    // text (CauseOf); a raise without them leaves none.
    [[noreturn]] void Raise(uint32_t code, const std::string& cause);
    // The words of the last raise when it raised code, else empty.
    std::string CauseOf(uint32_t code) const { return code == pending_ ? cause_ : std::string(); }
    uint32_t PendingCode() const { return pending_; }
    size_t FrameDepth() const { return frames_.size(); }

    // Callbacks.
    TarvCallback MakeCallback(TarvExtensionID ext, TarvProc proc);
    void DestroyCallback(TarvCallback cb);
    size_t LiveCallbacks() const;
    size_t CallbacksMade() const { return callbacksMade_; }

    // Memory.
    void* Alloc(uint32_t size);
    void* Realloc(void* block, uint32_t size);
    void Free(void* block);
    void FailNextAllocations(int n) { failAllocs_ = n; }
    size_t LiveBlocks() const;

    // Configuration values (Core entry 11).
    const char* Configuration(TarvAtom key) const;

    // Logs.  Every entry counts its calls (CallCount, never trimmed).  The call log, each call
    // with its arguments, is kept only while the host records calls (HostConfig::recordCalls,
    // RecordCalls); reading it otherwise aborts, so no check passes on a log never kept.  It
    // keeps the most recent kCallLogLimit records, so a long run does not grow without bound.
    static constexpr size_t kCallLogLimit = 1u << 18;
    void RecordCalls(bool on) { recordCalls_ = on; }
    bool RecordsCalls() const { return recordCalls_; }
    void Note(const EntryState& s, std::string args);
    const std::deque<CallRecord>& Calls() const;
    std::vector<std::string> CallsTo(std::string_view table, unsigned entry) const;
    uint64_t CallCount(std::string_view table, unsigned entry);
    // Table acquisitions in the order asked: every one up to kAcquisitionLimit, then only those
    // unlike every earlier one (a plug-in that asks for a table at each use, in a long run, does
    // not grow the list without bound).
    static constexpr size_t kAcquisitionLimit = 1u << 12;
    const std::vector<Acquisition>& Acquisitions() const { return acquisitions_; }
    void ClearLogs();

    ~Host();

private:
    explicit Host(HostConfig config);
    void Build();
    void RequireCallLog() const;

    struct Server {
        std::string name;
        TarvCallback provider;
    };
    struct Frame {
        void* frame;
        TarvRaiseProc raise;
    };

    HostConfig config_;
    std::map<std::string, std::unique_ptr<Table>, std::less<>> tables_;
    std::unordered_map<TarvHFT, Table*> byHft_;
    std::set<std::string, std::less<>> invalid_;
    std::deque<std::unique_ptr<Server>> servers_;
    std::map<std::string, Server*, std::less<>> serverByName_;
    std::deque<std::unique_ptr<Table>> serverTables_;
    std::deque<std::string> atoms_; // names stay where they are: AtomName hands them out
    std::map<std::string, TarvAtom, std::less<>> atomByName_;
    std::vector<Frame> frames_;
    uint32_t pending_ = 0;
    std::string cause_; // the words of the raise of pending_
    std::unordered_map<TarvCallback, int> callbacks_;
    size_t callbacksMade_ = 0;
    mutable std::mutex memMutex_;
    BlockList blocks_;
    int failAllocs_ = 0;
    bool shortWrites_ = false;
    bool recordCalls_;
    std::deque<CallRecord> calls_;
    std::vector<Acquisition> acquisitions_;
    std::set<std::tuple<std::string, uint32_t, bool, std::string>> acquired_;
};

} // namespace tarv::host
