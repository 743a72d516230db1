#include "Host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarv::host {
namespace {

// The live host for Get's fast path (every entry call asks for it): set while Current() holds
// a built host, cleared before that host goes.
Host* gLive = nullptr;

std::unique_ptr<Host>& Current() {
    struct Slot {
        std::unique_ptr<Host> host;
        ~Slot() { gLive = nullptr; }
    };
    static Slot slot;
    return slot.host;
}

std::vector<std::pair<const char*, void (*)(Host&)>>& Modules() {
    static std::vector<std::pair<const char*, void (*)(Host&)>> modules;
    return modules;
}

[[noreturn]] void Fatal(const char* what) {
    std::fprintf(stderr, "tarvix host: %s\n", what);
    std::abort();
}

} // namespace

HostModule::HostModule(const char* name, void (*install)(Host&)) {
    Modules().emplace_back(name, install);
}

bool RecordingCalls() {
    return Host::Get().RecordsCalls();
}

void RecordCall(const EntryState& state, std::string args) {
    Host::Get().Note(state, std::move(args));
}

void RaiseHostError(uint32_t code) {
    Host::Get().Raise(code);
}

HostConfig HostConfig::Default() {
    HostConfig c;
    // Every table the plug-in asks for, published at the version it asks.
    const std::pair<const char*, uint32_t> tables[] = {
        {"TarvSupport", 0x60000},
        {"Core", 0x50000},
        {"Qel", 0x50000},
        {"PDModel", 0x60000},
        {"PDFEditWrite", 0x60000},
        {"PDFEditRead", 0x50000},
        {"PDSysFont", 0x40000},
        {"PagePDEContent", 0x40000},
        {"TarvView", 0x90000},
        {"PDSWrite", 0x60000},
        {"PDSRead", 0x60000},
        {"Macintosh", 0x20002},
        {"HxExtra", 0x60000},
        {"TarvViewQuenbry", 0x50000},
        {"CoreTool", 0x80090001},
        {"TarvViewUserInterface", 0x60000},
        {"WebLink", 2},
        {"FeatHFT", 1},
        {"SendMail", 0x10000},
        {"InetAxes", 0x90000},
        {"XFA", 2},
        {"TelvorHFT", 1},
        {"TelvorPrivHFT", 1},
        {"Forms", 0x10002},
        {"TarvTextServices", 0x10000},
        {"Updater", 0x70000},
        {"KsHFT", 0x100},
        {"PDFPrintHFT", 0x20000},
        {"TarvKeychain", 1},
    };
    for (auto& [name, version] : tables)
        c.tables[name].version = version;
    c.configuration["Product"] = "Tarvix";
    return c;
}

HostConfig& HostConfig::Without(const std::string& table) {
    tables.erase(table);
    return *this;
}

HostConfig& HostConfig::RecordingCalls(bool on) {
    recordCalls = on;
    return *this;
}

HostConfig& HostConfig::Grant(const std::string& table, uint32_t version, uint32_t report) {
    tables[table] = TableConfig{version, report, {}};
    return *this;
}

Host& Host::Get() {
    if (Host* live = gLive) return *live;
    auto& h = Current();
    if (!h) Reset();
    return *h;
}

Host& Host::Reset(HostConfig config) {
    auto& h = Current();
    gLive = nullptr;
    h.reset();
    h.reset(new Host(std::move(config)));
    h->Build();
    gLive = h.get();
    return *h;
}

Host::Host(HostConfig config) : config_(std::move(config)), recordCalls_(config_.recordCalls) {}

Host::~Host() = default;

void Host::Build() {
    for (auto& [name, tc] : config_.tables)
        Publish(name, tc.version, tc.report);
    if (config_.foreignRizOreHFT) Publish("RizOreHFT", 0x10000);
    for (auto& [name, install] : Modules())
        install(*this);
}

Table* Host::Find(std::string_view name) {
    auto it = tables_.find(name);
    return it == tables_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Host::RedefinedEntries() const {
    std::vector<std::string> out;
    for (auto& [name, table] : tables_)
        for (unsigned n : table->Redefined())
            out.push_back(name + ":" + std::to_string(n));
    return out;
}

Table& Host::Publish(const std::string& name, uint32_t version, uint32_t report) {
    auto t = std::make_unique<Table>(name, version, report == kReportSame ? version : report);
    Table& ref = *t;
    byHft_[ref.Hft()] = &ref;
    tables_[name] = std::move(t);
    return ref;
}

TarvHFT Host::Lookup(TarvAtom atom, uint32_t version, const char* via) {
    const char* name = AtomName(atom);
    TarvHFT found = nullptr;
    if (name) {
        if (auto s = serverByName_.find(name); s != serverByName_.end()) {
            auto provide = TarvCallbackProc<TarvHFTProviderProc>(s->second->provider);
            found = provide(reinterpret_cast<TarvHFTServer>(s->second), version);
        } else if (Table* t = Find(name)) {
            auto tc = config_.tables.find(name);
            bool refused = tc != config_.tables.end() && tc->second.refused.count(version);
            if (version <= t->Version() && !refused) found = t->Hft();
        }
    }
    Acquisition a{name ? name : "?", version, found != nullptr, via};
    const bool unlike = acquired_.emplace(a.table, a.version, a.granted, a.via).second;
    if (unlike || acquisitions_.size() < kAcquisitionLimit) acquisitions_.push_back(std::move(a));
    return found;
}

uint32_t Host::VersionOf(TarvHFT hft) const {
    auto it = byHft_.find(hft);
    return it == byHft_.end() ? kTarvUnknownVersion : it->second->Report();
}

bool Host::IsValid(TarvHFT hft) const {
    auto it = byHft_.find(hft);
    return it != byHft_.end() && !invalid_.count(it->second->Name());
}

void Host::SetValidity(std::string_view table, bool valid) {
    if (valid)
        invalid_.erase(std::string(table));
    else
        invalid_.insert(std::string(table));
}

void Host::FailEntry(std::string_view table, unsigned entry, uint32_t code) {
    if (Table* t = Find(table)) t->State(entry).failCode = code;
}

TarvHFTServer Host::NewServer(const char* name, TarvCallback provider) {
    if (!name || !*name) Raise(0x40000001);
    servers_.push_back(std::make_unique<Server>(Server{name, provider}));
    serverByName_[name] = servers_.back().get();
    return reinterpret_cast<TarvHFTServer>(servers_.back().get());
}

std::vector<std::string> Host::ServerNames() const {
    std::vector<std::string> names;
    for (auto& s : servers_)
        names.push_back(s->name);
    return names;
}

std::vector<Host::ServedTable> Host::ServedTables() {
    std::vector<ServedTable> out;
    for (auto& t : serverTables_) {
        TarvHFT hft = t->Hft();
        std::set<TarvProc> procs(hft + 1, hft + t->Slots());
        procs.erase(nullptr);
        out.push_back({t->Name(), t->Slots() - 1, static_cast<unsigned>(procs.size())});
    }
    return out;
}

TarvHFT Host::NewServerTable(TarvHFTServer server, uint32_t count) {
    auto* s = reinterpret_cast<Server*>(server);
    serverTables_.push_back(
        std::make_unique<Table>(s->name, kTarvUnknownVersion, kTarvUnknownVersion, count + 1));
    Table& t = *serverTables_.back();
    byHft_[t.Hft()] = &t;
    return t.Hft();
}

TarvHFT Host::NewServerTableEx(TarvHFTServer server, const TarvHFTData* data) {
    if (!data || data->size != sizeof(TarvHFTData) || !data->entries) Raise(0x40000001);
    TarvHFT hft = NewServerTable(server, data->count);
    for (uint32_t i = 0; i < data->count; ++i)
        hft[i + 1] = data->entries[i];
    return hft;
}

void Host::ReplaceEntry(TarvHFT hft, uint32_t entry, TarvCallback cb) {
    auto it = byHft_.find(hft);
    if (it == byHft_.end() || entry == 0 || entry >= it->second->Slots()) Raise(0x40000001);
    it->second->SetRaw(entry, reinterpret_cast<TarvProc>(cb));
}

TarvAtom Host::Atom(std::string_view name) {
    if (auto it = atomByName_.find(name); it != atomByName_.end()) return it->second;
    if (atoms_.size() >= kTarvNullAtom) Raise(0x40000002);
    auto atom = static_cast<TarvAtom>(atoms_.size());
    atoms_.emplace_back(name);
    atomByName_.emplace(std::string(name), atom);
    return atom;
}

const char* Host::AtomName(TarvAtom atom) const {
    return atom < atoms_.size() ? atoms_[atom].c_str() : nullptr;
}

void Host::PushFrame(void* frame, TarvRaiseProc raise) {
    frames_.push_back({frame, raise});
}

void Host::PopFrame() {
    if (frames_.empty()) Fatal("exception frame popped with no frame pushed");
    frames_.pop_back();
}

void Host::Raise(uint32_t code, const std::string& cause) {
    if (!frames_.empty()) {
        pending_ = code;
        cause_ = cause;
        if (TarvRaiseProc raise = frames_.back().raise) raise(code);
        throw HostRaise{code};
    }
    Raise(code);
}

void Host::Raise(uint32_t code) {
    cause_.clear();
    if (frames_.empty()) {
        std::fprintf(stderr, "tarvix host: raise of error 0x%08X with no exception frame\n", code);
        std::abort();
    }
    pending_ = code;
    if (TarvRaiseProc raise = frames_.back().raise) raise(code);
    throw HostRaise{code};
}

TarvCallback Host::MakeCallback(TarvExtensionID, TarvProc proc) {
    auto cb = reinterpret_cast<TarvCallback>(proc);
    ++callbacks_[cb];
    ++callbacksMade_;
    return cb;
}

void Host::DestroyCallback(TarvCallback cb) {
    auto it = callbacks_.find(cb);
    if (it == callbacks_.end()) return;
    if (--it->second == 0) callbacks_.erase(it);
}

size_t Host::LiveCallbacks() const {
    size_t n = 0;
    for (auto& [cb, count] : callbacks_)
        n += count;
    return n;
}

void* Host::Alloc(uint32_t size) {
    std::lock_guard lock(memMutex_);
    if (failAllocs_ > 0) {
        --failAllocs_;
        return nullptr;
    }
    return blocks_.Add(size);
}

void* Host::Realloc(void* block, uint32_t size) {
    if (!block) return Alloc(size);
    std::lock_guard lock(memMutex_);
    if (!BlockList::Live(block)) Fatal("realloc of a block the host did not hand out");
    if (failAllocs_ > 0) {
        --failAllocs_;
        return nullptr;
    }
    return blocks_.Resize(block, size);
}

void Host::Free(void* block) {
    if (!block) return;
    std::lock_guard lock(memMutex_);
    if (!BlockList::Live(block)) Fatal("free of a block the host did not hand out");
    blocks_.Remove(block);
}

size_t Host::LiveBlocks() const {
    std::lock_guard lock(memMutex_);
    return blocks_.Count();
}

const char* Host::Configuration(TarvAtom key) const {
    const char* name = AtomName(key);
    if (!name) return nullptr;
    auto it = config_.configuration.find(name);
    return it == config_.configuration.end() ? nullptr : it->second.c_str();
}

void Host::Note(const EntryState& s, std::string args) {
    if (!recordCalls_) return;
    if (calls_.size() >= kCallLogLimit) calls_.pop_front();
    calls_.push_back({std::string(s.table), s.entry, std::move(args)});
}

void Host::RequireCallLog() const {
    if (!recordCalls_) Fatal("the call log was read, but this host does not record calls");
}

const std::deque<CallRecord>& Host::Calls() const {
    RequireCallLog();
    return calls_;
}

std::vector<std::string> Host::CallsTo(std::string_view table, unsigned entry) const {
    RequireCallLog();
    std::vector<std::string> out;
    for (auto& c : calls_)
        if (c.table == table && c.entry == entry) out.push_back(c.args);
    return out;
}

uint64_t Host::CallCount(std::string_view table, unsigned entry) {
    Table* t = Find(table);
    return t ? t->State(entry).calls : 0;
}

void Host::ClearLogs() {
    calls_.clear();
    acquisitions_.clear();
    acquired_.clear();
}

} // namespace tarv::host
