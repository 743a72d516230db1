// "CoreTool" 129, 411 to 415 and 425, "TarvViewUserInterface" 825 to 827, "FeatHFT" 5 and
// "XFA" 1.
#include "HostServices.h"

#include "sig/revisions/CertificationCheck.h"

#include "core/Host.h"
#include "fs/FileSystem.h"
#include "pdf/model/Object.h"
#include "pdf/entries/QelHandles.h"

#include <TarvRizOreHFT.h>
#include <TarvSigHostHFT.h>
#include <TarvTelvorHFT.h>

#include <map>
#include <memory>
#include <vector>

// The record a counter handle points to. It holds only the name; the count is kept by name in
// State, so it belongs to the name and not to one handle.
struct TarvUseCounterRec {
    std::string name;
};

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;

// All five values together identify a registration; RemoveObserver has to be given the same five.
struct Observer {
    TarvAtom cls;
    std::string name;
    uint16_t key;
    TarvObserverProc proc;
    void* client;
};

// Everything these services remember, replaced as a whole for a new host. The counter map owns the
// records behind the handles, while the use counts stand apart from it and outlast a released
// handle.
struct State {
    int32_t trusted = 0, feature = 0, xfa = 0;
    int refusedOpens = 0;
    std::map<void*, bool> certifications;
    std::map<std::string, bool> fileCertifications;
    std::map<std::string, int32_t> uses;
    std::map<TarvUseCounter, std::unique_ptr<TarvUseCounterRec>> counters;
    std::vector<Observer> observers;
};

State& S() {
    static State s;
    return s;
}

// Looks the handle up as a key and does not dereference it first, so a null or released handle
// raises instead of being read through.
TarvUseCounterRec& Counter(TarvUseCounter c) {
    auto it = S().counters.find(c);
    if (it == S().counters.end()) Host::Get().Raise(kTarvSigErrParameter);
    return *it->second;
}

int32_t TrustedMode() {
    return S().trusted;
}

TarvUseCounter OpenCounter(const char* name) {
    if (!name || !*name) Host::Get().Raise(kTarvSigErrParameter);
    // The name is checked first, so a bad call does not use up a refusal. After RefuseCounters(2)
    // the next two opens with a valid name answer null and the third succeeds.
    if (S().refusedOpens > 0) {
        --S().refusedOpens;
        return nullptr;
    }
    auto rec = std::make_unique<TarvUseCounterRec>();
    rec->name = name;
    // The plain pointer must be taken before the record is moved into the map, since the move
    // leaves rec empty; the record's address stays the same.
    TarvUseCounter handle = rec.get();
    S().counters.emplace(handle, std::move(rec));
    return handle;
}

void ReleaseCounter(TarvUseCounter c) {
    // Called only for its check: an unknown handle raises here, where the erase alone would pass
    // over it silently.
    Counter(c);
    S().counters.erase(c);
}

int32_t AcquireUse(TarvUseCounter c) {
    // Two handles opened under one name share the count: the first use through either answers 1,
    // the next through the other answers 2.
    return ++S().uses[Counter(c).name];
}

int32_t ReleaseUse(TarvUseCounter c) {
    int32_t& n = S().uses[Counter(c).name];
    // The count stops at 0, so a release without a matching use does not drive it negative.
    if (n > 0) --n;
    return n;
}

int32_t CounterCount(TarvUseCounter c) {
    return S().uses[Counter(c).name];
}

TarvBool32 HasXFAForm(TarvPDDoc pd) {
    tarv::pdf::Document& doc = *pdf::DocRec(pdf::PDRec(pd).qel).doc;
    return pdf::Guard([&] {
        Object root = doc.Root();
        const Object* form = tarv::pdf::DictFind(root, "AcroForm");
        Object f = form ? doc.Resolve(*form) : Object::Null();
        // The key's presence is enough, whatever its value. This looks at the document itself,
        // while XFAPresent gives the answer that was set.
        return tarv::pdf::DictFind(f, "XFA") != nullptr;
    })
               ? 1
               : 0;
}

void Announce(TarvAtom cls, const char* name, TarvText text, uint16_t flag) {
    if (!name) Host::Get().Raise(kTarvSigErrParameter);
    // Because the loop runs over the copy, an observer removed during an announcement is still
    // called in that round, and one added is called from the next announcement on.
    std::vector<Observer> now = S().observers; // an observer may remove itself
    for (auto& o : now)
        if (o.cls == cls && o.name == name) o.proc(text, flag, o.client);
}

void AddObserver(TarvAtom cls, const char* name, uint16_t key, TarvObserverProc proc,
                 void* client) {
    if (!name || !proc) Host::Get().Raise(kTarvSigErrParameter);
    // There is no check for duplicates: the same registration made twice is called twice and must
    // be removed twice.
    S().observers.push_back({cls, name, key, proc, client});
}

void RemoveObserver(TarvAtom cls, const char* name, uint16_t key, TarvObserverProc proc,
                    void* client) {
    if (!name) return;
    auto& list = S().observers;
    // Takes out the first match only and returns at once, because the erase invalidates the
    // iterator. Without a match nothing happens.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->cls == cls && it->name == name && it->key == key && it->proc == proc &&
            it->client == client) {
            list.erase(it);
            return;
        }
}

int32_t FeatureQuery() {
    return S().feature;
}

int32_t XFAPresent() {
    return S().xfa;
}

void Install(Host& h) {
    // This also frees the counter records, so handles from an earlier host must not be used again.
    S() = State{};
    using namespace TarvSigHost;
    h.Define<&TrustedMode>("CoreTool", kTrustedMode);
    h.Define<&OpenCounter>("CoreTool", kOpenCounter);
    h.Define<&ReleaseCounter>("CoreTool", kReleaseCounter);
    h.Define<&AcquireUse>("CoreTool", kAcquireUse);
    h.Define<&ReleaseUse>("CoreTool", kReleaseUse);
    h.Define<&HasXFAForm>("CoreTool", kHasXFAForm);
    h.Define<&CounterCount>("CoreTool", kCounterCount);
    h.Define<&Announce>("TarvViewUserInterface", kAnnounce);
    h.Define<&AddObserver>("TarvViewUserInterface", kAddObserver);
    h.Define<&RemoveObserver>("TarvViewUserInterface", kRemoveObserver);
    h.Define<&FeatureQuery>("FeatHFT", kFeatureQuery);
    h.Define<&XFAPresent>("XFA", kXFAPresent);
}

const HostModule module("signature host services", &Install);

} // namespace

void SetTrustedMode(int32_t answer) {
    S().trusted = answer;
}
void SetFeatureQuery(int32_t answer) {
    S().feature = answer;
}
void SetXFAPresent(int32_t answer) {
    S().xfa = answer;
}
void SetCertificationValid(void* doc, bool valid) {
    S().certifications[doc] = valid;
}
bool CertificationMarkedValid(void* doc) {
    auto it = S().certifications.find(doc);
    // A verdict of false set for the document also ends the search, so it wins over a true one set
    // for its file.
    if (it != S().certifications.end()) return it->second;
    TarvPDDocRec& rec = pdf::PDRec(static_cast<TarvPDDoc>(doc));
    if (!rec.file) return false;
    auto byFile = S().fileCertifications.find(fs::FileRec(rec.file).path);
    return byFile != S().fileCertifications.end() && byFile->second;
}
void SetCertificationValidForFile(const std::string& path, bool valid) {
    S().fileCertifications[path] = valid;
}

namespace {
// "TelvorPrivHFT" 29: a verdict a test set for the document (or for the file it was read from)
// comes first; otherwise the certification is validated through the default handler.  Status 2
// tells that the document carries no certification at all.
TarvBool32 CertificationCheck(TarvPDDoc doc, int32_t* status) {
    TarvPDDocRec& rec = pdf::PDRec(doc);
    auto it = S().certifications.find(doc);
    // When a set verdict decides, status is left untouched; it is written only when there is no
    // certification, so a caller should give it a value beforehand.
    if (it != S().certifications.end()) return it->second ? 1 : 0;
    if (rec.file) {
        auto byFile = S().fileCertifications.find(fs::FileRec(rec.file).path);
        if (byFile != S().fileCertifications.end()) return byFile->second ? 1 : 0;
    }
    // The field is asked for through the host's table, so the function installed at that entry
    // answers, and "TelvorHFT" must be there before this check runs.
    const TarvQelObj field = TarvEntry<TarvTelvor::CertificationFieldProc>(
        Host::Get().Find("TelvorHFT")->Hft(), TarvTelvor::kCertificationField)(doc);
    if (pdf::Decode(field).obj.kind == tarv::pdf::Kind::Null) {
        if (status) *status = 2;
        return 0;
    }
    return CertificationValidates(doc, field) ? 1 : 0;
}
// Touches no state, so it does not matter whether it runs before or after the other Install, which
// resets it.
void InstallCertification(Host& h) {
    h.Define<&CertificationCheck>("TelvorPrivHFT", TarvTelvorCertification::kCheck);
}
const HostModule certificationModule("TelvorPrivHFT certification check", &InstallCertification);
} // namespace

void RefuseCounters(int n) {
    // Replaces the number of refusals still pending and does not add to it; 0 ends them.
    S().refusedOpens = n;
}

int32_t CounterUses(const std::string& name) {
    // A name that was never used answers 0, and asking enters it in the map with that count.
    return S().uses[name];
}
size_t Observers() {
    return S().observers.size();
}

} // namespace tarv::host::sig
