#include "TableExport.h"

#include "HostFrameCore.h"
#include "SecurityHandler.h"
#include "TessaryCrypto.h"

#include <iterator>

namespace {

// The services behind the exported entries belong to the subsystems that own them (signature
// layer, appearances, directories, certificate viewer, settings, crypto services).  Until a
// subsystem supplies its procedure, its slot holds this one, which answers 0.
extern "C" uint32_t ExportedServiceNotAvailable() {
    return 0;
}

template <size_t N> struct EntryArray {
    TarvProc procs[N];
    constexpr EntryArray() : procs{} {
        for (auto& p : procs)
            p = reinterpret_cast<TarvProc>(&ExportedServiceNotAvailable);
    }
};

// Made on first use: entries are set from other libraries' static initialisers, which may run
// before this file's (the array's constructor is not a constant expression).
EntryArray<13>& PrivRizOreEntries() {
    static EntryArray<13> entries;
    return entries;
}

extern "C" uint32_t RmxPrivateService() {
    return 0;
}

void ClearExport(ExportedTable& t) {
    t.server = nullptr;
    t.table = nullptr;
    t.publishedName.clear();
}

// The name to publish under: the table's own, or with "$" in front when one exists already.
std::string PublishName(const char* name, uint32_t probeVersion) {
    bool exists = HostGetTable(HostAtom(name), probeVersion) != nullptr;
    return exists ? std::string("$") + name : std::string(name);
}

TarvHFTServer RegisterServer(const std::string& name, TarvCallback provider) {
    return HostEntry<TarvSupport::HFTServerNewProc>(gTarvSupportHFT, TarvSupport::kHFTServerNew)(
        name.c_str(), provider, nullptr, nullptr);
}

bool Export(ExportedTable& t, TarvHFTProviderProc provide) {
    return WithHostFrame(
        [&] {
            ClearExport(t);
            t.provider = HostCallback(reinterpret_cast<TarvProc>(provide));
            t.publishedName = PublishName(t.name, t.probeVersion);
            t.server = RegisterServer(t.publishedName, t.provider);
            return t.server != nullptr;
        },
        [&](uint32_t) {
            ClearExport(t);
            return false;
        });
}

TarvHFT Provide(ExportedTable& t, TarvHFTServer server, uint32_t version) {
    if (version > t.maxVersion) return nullptr;
    if (t.table) return t.table;
    WithHostFrame(
        [&] {
            TarvHFTData data{sizeof(TarvHFTData), t.entryCount, 0xFFFFFFFFu, t.entries};
            t.table = HostEntry<TarvSupport::HFTNewExProc>(gTarvSupportHFT,
                                                           TarvSupport::kHFTNewEx)(server, &data);
        },
        [&](uint32_t) { t.table = nullptr; });
    return t.table;
}

} // namespace

void SetPrivRizOreHFTEntry(unsigned n, TarvProc proc) {
    if (n >= 1 && n <= 13 && proc) PrivRizOreEntries().procs[n - 1] = proc;
}

ExportedTable& RizOreHFTExport() {
    static ExportedTable t{"RizOreHFT", 0x10000, 0x10000, 27, RizOreHFTEntries()};
    return t;
}

ExportedTable& PrivRizOreHFTExport() {
    static ExportedTable t{"PrivRizOreHFT", 0x10000, 0x10000, 13, PrivRizOreEntries().procs};
    return t;
}

ExportedTable& TessaryCryptoExport() {
    static ExportedTable t{"TessaryCrypto", 1, 1, 22, TessaryCryptoProcs()};
    return t;
}

RmxPrivateExport& RmxPrivateState() {
    static RmxPrivateExport s;
    return s;
}

bool ExportRizOreHFT() {
    return Export(RizOreHFTExport(), &ProvideRizOreHFT);
}
bool ExportPrivRizOreHFT() {
    return Export(PrivRizOreHFTExport(), &ProvidePrivRizOreHFT);
}
bool ExportTessaryCrypto() {
    return Export(TessaryCryptoExport(), &ProvideTessaryCrypto);
}
TarvHFT TessaryCryptoTable() {
    return TessaryCryptoExport().table;
}

bool ExportRmxPrivate() {
    RmxPrivateExport& s = RmxPrivateState();
    return WithHostFrame(
        [&] {
            s.server = nullptr;
            s.table = nullptr;
            s.provider = HostCallback(reinterpret_cast<TarvProc>(&ProvideRmxPrivate));
            s.publishedName = PublishName("RmxPrivate", 0);
            s.server = RegisterServer(s.publishedName, s.provider);
            return true;
        },
        [&](uint32_t) {
            s.failed = true;
            return false;
        });
}

extern "C" TarvHFT ProvideRizOreHFT(TarvHFTServer server, uint32_t version) {
    return Provide(RizOreHFTExport(), server, version);
}
extern "C" TarvHFT ProvidePrivRizOreHFT(TarvHFTServer server, uint32_t version) {
    return Provide(PrivRizOreHFTExport(), server, version);
}
extern "C" TarvHFT ProvideTessaryCrypto(TarvHFTServer server, uint32_t version) {
    return Provide(TessaryCryptoExport(), server, version);
}

extern "C" TarvHFT ProvideRmxPrivate(TarvHFTServer server, uint32_t version) {
    RmxPrivateExport& s = RmxPrivateState();
    if (version != 0) return nullptr;
    if (s.table) return s.table;
    WithHostFrame(
        [&] {
            TarvHFT t = HostEntry<TarvSupport::HFTNewProc>(gTarvSupportHFT,
                                                           TarvSupport::kHFTNew)(server, 1);
            HostEntry<TarvSupport::HFTReplaceEntryProc>(gTarvSupportHFT,
                                                        TarvSupport::kHFTReplaceEntry)(
                t, 1, HostCallback(reinterpret_cast<TarvProc>(&RmxPrivateService)), 0);
            s.table = t;
        },
        [&](uint32_t) {
            s.table = nullptr;
            s.failed = true;
        });
    if (!s.table) s.failed = true;
    return s.table;
}

extern "C" TarvBool32 PluginExportTables() {
    // The fourth and sixth steps have nothing to export and succeed.
    bool (*const steps[])() = {&ExportRizOreHFT,    &ExportPrivRizOreHFT, &ExportTessaryCrypto,
                               [] { return true; }, &ExportRmxPrivate,    [] { return true; }};
    for (auto step : steps)
        if (!step()) return 0;
    return 1;
}
