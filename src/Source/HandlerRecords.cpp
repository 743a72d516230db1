/*
 * Builds, registers and tears down two security handler records: the default handler's, a static
 * record with its own engine, and the address book's, held in a heap object. Their callbacks are C
 * functions wrapped as host callbacks. The default handler's property callbacks turn to the engine
 * passed in or, for null, to the one in the record. Registration fills a record completely before
 * handing it over, and the shared flags from HandlerFlags keep a second registration out. Teardown
 * withdraws a registered record before its callbacks and memory go.
 */
#include "HandlerRecords.h"

#include "CHxText.h"
#include "HostFrame.h"
#include "SecurityHandler.h"
#include "SubPluginsQvkHandler.h"

#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

// Registration passes the address of this record, so it stays in one place and is cleared by
// assignment rather than replaced.
TarvSecurityHandlerRec gRecord{};
TarvAtom gNameAtom = kTarvNullAtom;
TarvAtom gAddressBookAtom = kTarvNullAtom;

CQvkHandlerEngineImpl* EngineOf(void* engine) {
    return engine ? static_cast<CQvkHandlerEngineImpl*>(engine) : QvkHandlerEngine();
}

// The default handler's callbacks: each asks the engine of the record (or the process's) in a
// catch-all.  The engine's operations arrive with the engine; until then they answer 0.
template <class F, class R> R Guard(F&& f, R fallback) {
    try {
        return f();
    } catch (...) {
        return fallback;
    }
}

extern "C" void* QvkHandler_NewEngine() {
    return Guard([] { return static_cast<void*>(NewQvkHandlerEngine()); },
                 static_cast<void*>(nullptr));
}
extern "C" void QvkHandler_DestroyEngine(void* engine) {
    // The record's own engine is left alone: QvkHandler_Unregister deletes it, and deleting it
    // here too would leave gRecord.engine dangling and free it twice. Other engines came from
    // QvkHandler_NewEngine and end here.
    if (engine != QvkHandlerEngine()) delete static_cast<CQvkHandlerEngineImpl*>(engine);
}
extern "C" TarvBool32 QvkHandler_GetBoolProperty(void* engine, const char* name, TarvBool32 def) {
    return Guard(
        [&] { return EngineOf(engine) && EngineOf(engine)->GetBoolProperty(name, def) ? 1u : 0u; },
        0u);
}
extern "C" TarvAtom QvkHandler_GetAtomProperty(void* engine, const char* name) {
    return Guard(
        [&] { return EngineOf(engine) ? EngineOf(engine)->GetAtomProperty(name) : kTarvNullAtom; },
        kTarvNullAtom);
}
extern "C" int32_t QvkHandler_GetInt32Property(void* engine, const char* name, int32_t def) {
    return Guard(
        [&] { return EngineOf(engine) ? EngineOf(engine)->GetInt32Property(name, def) : def; },
        def);
}
extern "C" const char* QvkHandler_GetTextProperty(void* engine, const char* name, int32_t) {
    return Guard(
        [&] { return EngineOf(engine) ? EngineOf(engine)->GetTextProperty(name) : nullptr; },
        static_cast<const char*>(nullptr));
}
extern "C" int32_t QvkHandler_EngineOperation() {
    return 0;
}

// The address book's callbacks (directory services of the built-in address book).
extern "C" TarvBool32 AddressBook_GetBoolProperty(void*, const char*, TarvBool32) {
    return 0;
}
// Only "RizOreHandlerName" is answered. "TelvorHandlerName", which the default engine also knows,
// gives the null atom here.
extern "C" TarvAtom AddressBook_GetAtomProperty(void*, const char* name) {
    return name && std::strcmp(name, "RizOreHandlerName") == 0 ? gAddressBookAtom : kTarvNullAtom;
}
extern "C" int32_t AddressBook_GetInt32Property(void*, const char*, int32_t def) {
    return def;
}
extern "C" const char* AddressBook_GetTextProperty(void*, const char*, int32_t) {
    return nullptr;
}
extern "C" int32_t AddressBook_Operation() {
    return 0;
}
extern "C" int32_t DirSvcs_Operation() {
    return 0;
}

// Makes a host callback, so it is called inside HostCall or WithHostFrame.
TarvCallback CB(auto proc) {
    return HostCallback(reinterpret_cast<TarvProc>(proc));
}

// The engine and property callbacks every handler record carries.
template <class NewEngine, class DestroyEngine, class Bool, class Atom, class Int32, class Text>
void SetCoreCallbacks(TarvSecurityHandlerRec& r, NewEngine newEngine, DestroyEngine destroyEngine,
                      Bool b, Atom a, Int32 i, Text t) {
    r.newEngine = CB(newEngine);
    r.destroyEngine = CB(destroyEngine);
    r.getBoolProperty = CB(b);
    r.getAtomProperty = CB(a);
    r.getInt32Property = CB(i);
    r.getTextProperty = CB(t);
}

// Treats the fields from newEngine to endSignSession as one array. This holds only while
// everything between them in the record is a TarvCallback; a field of another type put there would
// be destroyed as a callback. Null entries are skipped, so a partly filled record can be passed.
void DestroyCallbacks(TarvSecurityHandlerRec& r) {
    TarvCallback* first = &r.newEngine;
    TarvCallback* end = &r.endSignSession + 1;
    for (TarvCallback* cb = first; cb != end; ++cb)
        if (*cb) WithHostFrame([&] { HostDestroyCallback(*cb); }, [](uint32_t) {});
}

// The destructor destroys the record's callbacks, so resetting gAddressBook frees them along with
// the object. A registered record must be withdrawn first, or its holder would keep a pointer to
// freed memory.
struct AddressBook {
    TarvSecurityHandlerRec record{};
    TarvDirectoryRec directory{sizeof(TarvDirectoryRec), 0, 0};
    CHxText text;
    TarvAtom atom = kTarvNullAtom;
    virtual ~AddressBook() { DestroyCallbacks(record); }
};

std::unique_ptr<AddressBook> gAddressBook;

} // namespace

CQvkHandlerEngineImpl::CQvkHandlerEngineImpl(int32_t mode) : mode_(mode) {
    CHxText ui(static_cast<uint16_t>(2225)); // "IDS_QvkHANDLERUINAME"
    int32_t n = 0;
    const char* bytes = ui.IsEmpty() ? nullptr : ui.GetBytesRef(&n, 0);
    // The bytes are copied because the text they come from ends with the constructor. An empty
    // text, or one without bytes, gives the built-in name.
    uiName_ =
        bytes && n > 0 ? std::string(bytes, static_cast<size_t>(n)) : "Qvkline Default Security";
}

// The four listed names are true whatever the default: "docEncrypt" with def false gives true.
// Other names, and null, give def back.
bool CQvkHandlerEngineImpl::GetBoolProperty(const char* name, bool def) const {
    if (!name) return def;
    for (const char* yes : {"signVisible", "signInvisible", "docEncrypt", "signAuthor"})
        if (std::strcmp(name, yes) == 0) return true;
    return def;
}

// Both names lead to the same atom, so the handler is found under one name by either property.
TarvAtom CQvkHandlerEngineImpl::GetAtomProperty(const char* name) const {
    if (name && (std::strcmp(name, "TelvorHandlerName") == 0 ||
                 std::strcmp(name, "RizOreHandlerName") == 0))
        return QvkHandlerNameAtom();
    return kTarvNullAtom;
}

int32_t CQvkHandlerEngineImpl::GetInt32Property(const char*, int32_t def) const {
    return def;
}

const char* CQvkHandlerEngineImpl::GetTextProperty(const char* name) const {
    return name && std::strcmp(name, "uiName") == 0 ? uiName_.c_str() : nullptr;
}

CQvkHandlerEngineImpl* NewQvkHandlerEngine() {
    return new CQvkHandlerEngineImpl(1);
}

CDirSvcsProvider::CDirSvcsProvider() : record_{sizeof(TarvDirectoryRec), 0, 0} {}

void CDirSvcsProvider::FillHandlerRecord(TarvSecurityHandlerRec& record) {
    WithHostFrame(
        [&] {
            for (TarvCallback& cb : record.directory)
                cb = CB(&DirSvcs_Operation);
        },
        [](uint32_t) {});
    record_ = TarvDirectoryRec{sizeof(TarvDirectoryRec), 0, 0};
}

// Made on the first call and kept. ResetHandlerRecords clears it, so the next call asks the
// current host for the atom again.
TarvAtom QvkHandlerNameAtom() {
    if (gNameAtom == kTarvNullAtom)
        gNameAtom = HX_HOST_CALL("QvkHandler", HostAtom("Orvane.Qvkline"));
    return gNameAtom;
}

TarvSecurityHandlerRec& QvkHandlerRecord() {
    return gRecord;
}

CQvkHandlerEngineImpl* QvkHandlerEngine() {
    return static_cast<CQvkHandlerEngineImpl*>(gRecord.engine);
}

bool RegisterQvkHandler() {
    QvkHandlerNameAtom();
    SecurityHandlerFlags& flags = HandlerFlags();
    if (!gRizOreHFT.hft || flags.defaultRegistered) return false;
    if (!flags.defaultRecordBuilt) {
        // Starting from zeros leaves each callback not set below null, which DestroyCallbacks
        // relies on to skip it.
        gRecord = TarvSecurityHandlerRec{};
        CQvkHandlerEngineImpl* engine = NewQvkHandlerEngine();
        if (!engine) return false;
        gRecord.engine = engine;
        gRecord.size = sizeof(TarvSecurityHandlerRec);
        HostCall("QvkHandler", __LINE__, [] {
            TarvSecurityHandlerRec& r = gRecord;
            SetCoreCallbacks(r, &QvkHandler_NewEngine, &QvkHandler_DestroyEngine,
                             &QvkHandler_GetBoolProperty, &QvkHandler_GetAtomProperty,
                             &QvkHandler_GetInt32Property, &QvkHandler_GetTextProperty);
            // These operations share one stub that answers 0, so the record holds a callback for
            // each of them instead of null.
            for (TarvCallback* cb :
                 {&r.selectCredential, &r.performOperation, &r.isOperationAvailable, &r.login,
                  &r.authenticateSigner, &r.loginWithPassword, &r.beginSignSession,
                  &r.validateSignature, &r.showSignatureProperties, &r.getIDTexts, &r.getLogo,
                  &r.getReservedData, &r.getContactExportData, &r.forEachCredential,
                  &r.openCMSEnvelope, &r.endSignSession})
                *cb = CB(&QvkHandler_EngineOperation);
        });
        // Without a provider the directory callbacks stay null.
        if (CDirSvcsProvider* dir = QvkHandlerDirSvcs()) dir->FillHandlerRecord(gRecord);
        // Set only after the whole record is filled, so a build that throws is not taken for a
        // finished one at the next attempt.
        flags.defaultRecordBuilt = 1;
    }
    auto reg = HostEntry<TarvRizOre::RegisterSecurityHandlerProc>(
        gRizOreHFT, TarvRizOre::kRegisterSecurityHandler);
    if (!reg(gExtensionID, &gRecord)) {
        // Refused: nothing stays registered, and the handler does not count as registered.
        QvkHandler_Unregister();
        return false;
    }
    flags.defaultRegistered = 1;
    return true;
}

// The record is withdrawn first, while its engine and callbacks still exist, since the host may
// use them until then. Without the "RizOreHFT" table that step is skipped but the rest is still
// destroyed. Clearing the record afterwards makes QvkHandlerEngine answer null, and clearing both
// flags lets RegisterQvkHandler build everything anew.
void QvkHandler_Unregister() {
    SecurityHandlerFlags& flags = HandlerFlags();
    if (gRizOreHFT.hft)
        HostEntry<TarvRizOre::UnregisterSecurityHandlerProc>(
            gRizOreHFT, TarvRizOre::kUnregisterSecurityHandler)(&gRecord);
    delete static_cast<CQvkHandlerEngineImpl*>(gRecord.engine);
    DestroyCallbacks(gRecord);
    gRecord = TarvSecurityHandlerRec{};
    flags.defaultRecordBuilt = 0;
    flags.defaultRegistered = 0;
}

bool RegisterAddressBookHandler() {
    if (gAddressBook || HandlerFlags().addressBookRegistered) return false;
    if (gAddressBookAtom == kTarvNullAtom)
        gAddressBookAtom = HX_HOST_CALL("miPi", HostAtom("Orvane.Nzb"));
    gAddressBook = std::make_unique<AddressBook>();
    AddressBook& a = *gAddressBook;
    a.atom = gAddressBookAtom;
    TarvSecurityHandlerRec& r = a.record;
    r.size = sizeof(TarvSecurityHandlerRec);
    // A marker, not an object. The address book's callbacks ignore their engine argument, so it is
    // never dereferenced by them and must not be deleted.
    r.engine = reinterpret_cast<void*>(kTarvNoEngineMarker);
    HostCall("miPi", __LINE__, [&] {
        SetCoreCallbacks(r, &AddressBook_Operation, &AddressBook_Operation,
                         &AddressBook_GetBoolProperty, &AddressBook_GetAtomProperty,
                         &AddressBook_GetInt32Property, &AddressBook_GetTextProperty);
        for (TarvCallback* cb : {&r.selectCredential, &r.performOperation, &r.isOperationAvailable,
                                 &r.login, &r.getReservedData})
            *cb = CB(&AddressBook_Operation);
        for (TarvCallback& cb : r.directory)
            cb = CB(&DirSvcs_Operation);
    });
    if (RegisterSecurityHandler(gExtensionID, &r)) {
        HandlerFlags().addressBookRegistered = 1;
        return true;
    }
    // addressBookRegistered is still unset, so this only destroys the record and does not try to
    // withdraw it.
    TearDownAddressBookHandler();
    return false;
}

// Does nothing when there is no address book, so it can be called repeatedly.
void TearDownAddressBookHandler() {
    if (!gAddressBook) return;
    if (HandlerFlags().addressBookRegistered) {
        // Registered with this plug-in's own registration, so withdrawn from it, whoever
        // publishes "RizOreHFT".
        UnregisterSecurityHandler(&gAddressBook->record);
        HandlerFlags().addressBookRegistered = 0;
    }
    gAddressBook.reset();
}

// The pointer is valid only until the address book is torn down or the records are reset.
TarvSecurityHandlerRec* AddressBookRecord() {
    return gAddressBook ? &gAddressBook->record : nullptr;
}

// Nothing is unregistered here. Blanking the address book's record before the reset leaves its
// destructor only null callbacks, so none from the old host is passed to the new one. The default
// record's callbacks are likewise dropped, while its engine, which is this plug-in's own memory,
// is deleted.
void ResetHandlerRecords() {
    if (gAddressBook)
        gAddressBook->record = TarvSecurityHandlerRec{}; // its callbacks were the old host's
    gAddressBook.reset();
    delete static_cast<CQvkHandlerEngineImpl*>(gRecord.engine);
    gRecord = TarvSecurityHandlerRec{};
    gNameAtom = gAddressBookAtom = kTarvNullAtom;
}
