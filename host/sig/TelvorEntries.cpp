// "TelvorHFT" entries 1 and 41: the signature plug-in keeps the handler records it is given.
#include "Sig.h"

#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"
#include "view/View.h"

#include <algorithm>

namespace tarv::host::sig {
namespace {

// Raised for a record that is null or of another size, and for the withdrawal of a record that is
// not registered.
constexpr uint32_t kParameter = 0x40000001;

// The list holds the callers' own pointers, not copies, so a record must stay alive from its
// registration until it is withdrawn or the module is installed again.
struct State {
    std::vector<TarvTelvorHandlerRec*> handlers;
    std::vector<std::string> log;
};

// Built on first use, so it exists whichever caller asks first.
State& S() {
    static State s;
    return s;
}

std::string NameOf(const TarvTelvorHandlerRec* r) {
    const char* n = Host::Get().AtomName(r->nameAtom);
    return n ? n : "?";
}

void RegisterHandler(TarvExtensionID, TarvTelvorHandlerRec* record) {
    // The size must match exactly, because the callbacks are read at this layout's offsets. The
    // code after it counts on Raise not returning.
    if (!record || record->size != sizeof(TarvTelvorHandlerRec)) Host::Get().Raise(kParameter);
    auto& h = S().handlers;
    // Compared by address: registering the same record twice keeps one entry but logs two lines,
    // while two records with the same name both stay.
    if (std::find(h.begin(), h.end(), record) == h.end()) h.push_back(record);
    S().log.push_back("register " + NameOf(record));
}

void WithdrawHandler(TarvTelvorHandlerRec* record) {
    auto& h = S().handlers;
    auto it = std::find(h.begin(), h.end(), record);
    // Without this stop, erase would be given end(), which is undefined.
    if (it == h.end()) Host::Get().Raise(kParameter);
    h.erase(it);
    S().log.push_back("withdraw " + NameOf(record));
}

void Install(Host& h) {
    S() = State{};
    h.Define<&RegisterHandler>("TelvorHFT", TarvTelvor::kRegisterHandler);
    h.Define<&WithdrawHandler>("TelvorHFT", TarvTelvor::kWithdrawHandler);
}

const HostModule module("TelvorHFT", &Install);

// Counts the non-null ones among the 26 slots listed here; a slot left out of the list would not
// show in the Summary line.
unsigned Callbacks(const TarvTelvorHandlerRec& r) {
    const TarvCallback slots[] = {
        r.prepareSigDict, r.endSign,          r.freeSigData,       r.getValidity,
        r.hideStatus,     r.refreshStatus,    r.refreshAppearance, r.getStatusText,
        r.validateField,  r.setSignatureInfo, r.newScriptHandler,  r.getErrorText,
        r.beginSign,      r.runFollowUp,      r.signSigDict,       r.validate,
        r.isSigned,       r.showStatus,       r.exportSeedValue,   r.importSeedValue,
        r.canSign,        r.getStateCab,      r.isSignedByMyID,    r.beginDataSig,
        r.endDataSig,     r.validateDataSig};
    return static_cast<unsigned>(
        std::count_if(std::begin(slots), std::end(slots), [](TarvCallback c) { return c; }));
}

} // namespace

size_t LookForHandlers() {
    return view::SendNamed(kTarvLookingForHandlers);
}

// This is the live list, not a copy: a registration or withdrawal during a loop over it
// invalidates the iterators.
const std::vector<TarvTelvorHandlerRec*>& Handlers() {
    return S().handlers;
}

// The first registered match wins, by name or alias. An alias of 0 means none, and the test for it
// keeps a lookup of atom 0 from matching each record without an alias.
TarvTelvorHandlerRec* HandlerNamed(TarvAtom name) {
    for (TarvTelvorHandlerRec* rec : S().handlers)
        if (rec->nameAtom == name || (rec->aliasAtom && rec->aliasAtom == name)) return rec;
    return nullptr;
}
const std::vector<std::string>& HandlerLog() {
    return S().log;
}

std::vector<std::string> Summary() {
    std::vector<std::string> lines;
    for (TarvTelvorHandlerRec* r : S().handlers) {
        // A null name, or one that IsText rejects, is shown as an empty string.
        std::string ui =
            r->uiName && text::IsText(r->uiName) ? text::ToUTF8(text::Units(r->uiName)) : "";
        const char* alias = Host::Get().AtomName(r->aliasAtom);
        lines.push_back(
            "signature handler " + NameOf(r) + " (\"" + ui + "\", alias " +
            (alias ? alias : "none") + ", " + std::to_string(Callbacks(*r)) + " callbacks" +
            (r->exportSeedValue && r->importSeedValue ? ", seed-value slots" : "") + ")");
    }
    for (auto& c : CryptHandlers())
        lines.push_back("crypt handler " + c.name + " (\"" + c.uiName + "\")");
    for (auto& t : TrustHandlers())
        lines.push_back("trust handler " + t.name);
    return lines;
}

} // namespace tarv::host::sig
