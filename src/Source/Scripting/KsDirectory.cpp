// Directory and DirConnection objects over the handler's directory words and the connection
// records it hands out; failures become script errors with their codes and texts.
#include "KsDirectory.h"

#include "CaughtFailure.h"
#include "CHxCab.h"
#include "HostFrame.h"
#include "KsCertificate.h"
#include "KsHandlerOps.h"
#include "KsMembers.h"
#include "KsRecipients.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Script calls enter through callbacks that DirMember wraps, so their bodies can throw and the
// script error is raised at the end. A Directory object keeps its atom and a HandlerRef in private
// slots, reads and writes its information through the handler's words, and connect turns the
// record it gets into a DirConnection object. That object calls the record's own words, which may
// be null, to list groups, set output fields and search. Both kinds hold a counted use of the
// HandlerRef, and one shared finalizer releases the connection first and then that use.
const char* const kSource = "KsDirectory";
const char* const kNameSlot = "DirectoryName";
const char* const kParentSlot = "ParentObject";
const char* const kConnectionSlot = "DirectoryConnection";
constexpr int32_t kInfoOperation = 16;
constexpr int32_t kConnectOperation = 17;
constexpr int32_t kMaxGroups = 199;
constexpr uint32_t kNotOffered = 9;

// A failure with a text of its own, raised when the member returns.
struct DirError {
    uint32_t code;
    std::string text;
};

template <class Body>
TarvKsBool16 DirMember(TarvKsObject object, const char* name, TarvKsObject args,
                       Body&& body) noexcept {
    // Code 0 means that nothing was thrown. The lambda only records the failure and answers 0; the
    // error is raised after KsMember has returned, and its status replaces that 0. When a body
    // returns a status without throwing, as after BadArgs has raised its error, the code stays 0
    // and the status passes through, so no second error is raised.
    DirError failure{0, {}};
    TarvKsBool16 status = KsMember(object, name, args, [&]() -> TarvKsBool16 {
        try {
            return body(CKs::ObjectRef(object));
        } catch (const DirError& e) {
            failure = e;
        } catch (const EngineError& e) {
            failure = {kTarvKsScriptGeneral, e.text};
        }
        return 0;
    });
    if (failure.code)
        return RaiseKsError(object, name, args, failure.code,
                            failure.text.empty() ? nullptr : failure.text.c_str());
    return status;
}

std::string AtomName(TarvAtom a) {
    const char* s = a == kTarvNullAtom ? nullptr
                                       : HX_HOST_CALL(kSource, HostEntry<TarvCore::AtomGetStringProc>(
                                                                   gCoreHFT, TarvCore::kAtomGetString)(a));
    return s ? s : "";
}
TarvAtom AtomOf(const CHxCab& cab, const char* key) {
    return cab.GetAtom(key, kTarvNullAtom);
}

void RequireAlive(const CKs::ObjectRef& o) {
    if (o.IsDead()) throw DirError{kTarvKsScriptDead, {}};
}
HandlerRef* Parent(const CKs::ObjectRef& o) {
    return static_cast<HandlerRef*>(o.GetPrivate(kParentSlot));
}
// An empty slot gives 0. The mask takes off the marker that SetDirectory adds: atom 0x0123 is
// stored as 0x10123 and comes back as 0x0123.
TarvAtom DirectoryOf(const CKs::ObjectRef& o) {
    return static_cast<TarvAtom>(reinterpret_cast<uintptr_t>(o.GetPrivate(kNameSlot)) & 0xFFFF);
}
void SetDirectory(const CKs::ObjectRef& o, TarvAtom a) {
    // Slot values are pointers: the atom rides above 0x10000, so no atom reads as absent.
    o.SetPrivate(kNameSlot, reinterpret_cast<void*>(uintptr_t{0x10000} | a));
}
// The handler's directory word, or error 6 without one.
template <class F> F HandlerWord(HandlerRef* r, int word) {
    // Members call this before they dereference the HandlerRef for a Bracket, so the null tests
    // here cover that use and the engine argument too.
    if (!r || !r->record || !r->engine || !r->record->directory[word])
        throw DirError{kTarvKsScriptUnavailable, {}};
    return TarvCallbackProc<F>(r->record->directory[word]);
}

// A dead object and one whose slot is empty, as the finalizer leaves it, raise the same error, so
// callers get a record that is not null.
KsDirConnection* ConnectionOf(const CKs::ObjectRef& o) {
    RequireAlive(o);
    auto* c = static_cast<KsDirConnection*>(o.GetPrivate(kConnectionSlot));
    if (!c) throw DirError{kTarvKsScriptDead, {}};
    return c;
}
template <class F> F Word(KsDirConnection* c, int word) {
    // The result is null when the record does not offer the word, so it has to be tested before
    // the call.
    return reinterpret_cast<F>(c->words[word]);
}
// The connection's last error, as error 14 with its message.
[[noreturn]] void ConnectionFailed(KsDirConnection* c) {
    // Call this straight after the failing call, since the record is asked for its last error only
    // now. The default text stays when there is no last-error word, when that word returns null or
    // an entry without a message, and when the message converts to an empty string.
    std::string text = "Unknown error";
    if (auto last = Word<KsDirLastErrorProc>(c, KsDirWord::kLastError))
        if (void** record = HX_HOST_CALL(kSource, last(c)); record && record[1]) {
            CHxText message(static_cast<TarvText>(record[1]));
            std::string m = KsUtf8(message);
            if (!m.empty()) text = m;
        }
    throw DirError{kTarvKsScriptGeneral, text};
}
// The connection's information cabinet; false when it gives none.
bool Information(KsDirConnection* c, CHxCab& info) {
    auto word = Word<KsDirCabProc>(c, KsDirWord::kInfo);
    // The cabinet is made before the call because the handler fills the one it is given. Only
    // status 1 counts as an answer; 0 is treated like a missing word.
    info.EnsureCab();
    return word && HX_HOST_CALL(kSource, word(c, info.Cab())) == 1;
}

// "dirStdEntryID" always, the other two when present: atoms in cabinets, strings in scripts.
const char* const kAtomKeys[] = {"dirStdEntryID", "dirStdEntryPrefDirHandlerID",
                                 "dirStdEntryDirType"};

extern "C" TarvKsBool16 JSDirectory_getInfo(TarvKsObject object, const char* name,
                                            TarvKsVal result) {
    return DirMember(object, name, nullptr, [&](const CKs::ObjectRef& o) -> TarvKsBool16 {
        RequireAlive(o);
        HandlerRef* r = Parent(o);
        auto read = HandlerWord<KsDirReadInfoProc>(r, 2);
        CHxCab info;
        info.EnsureCab();
        {
            // The braces end the Bracket before the script object is built; the engine's text for
            // a bad status is still fetched inside it.
            Bracket b(*r, kInfoOperation, false);
            int32_t status = HX_HOST_CALL(kSource, read(r->engine, DirectoryOf(o), info.Cab()));
            if (status < 0) throw DirError{kTarvKsScriptUnavailable, KsEngineText(*r, status)};
        }
        // Converted in place before KsCabToObject sees the cabinet. The id is written even when
        // the handler left it out, so a script finds an empty string there, while the other two
        // keys stay absent.
        for (const char* key : kAtomKeys)
            if (key == kAtomKeys[0] || info.HasKey(key))
                info.PutString(key, AtomName(AtomOf(info, key)).c_str());
        KsSet(result, KsCabToObject(CKs::Context::OfObject(object), info, "Directory"));
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 JSDirectory_setInfo(TarvKsObject object, const char* name,
                                            TarvKsVal value) {
    return DirMember(object, name, nullptr, [&](const CKs::ObjectRef& o) -> TarvKsBool16 {
        RequireAlive(o);
        HandlerRef* r = Parent(o);
        auto write = HandlerWord<KsDirWriteInfoProc>(r, 3);
        CKs::Val given(value, false);
        CHxCab settings = KsObjectToCab(given.Type() == kTarvKsTypeObject ? given.ObjectHandle()
                                                                          : nullptr);
        settings.EnsureCab();
        Bracket b(*r, kInfoOperation, false);
        TarvAtom id = DirectoryOf(o);
        // An id in the settings replaces the object's own and is stored before the write, so later
        // calls on this object use it whatever status the write returns. Without the key, the
        // stored id is used.
        if (settings.HasKey(kAtomKeys[0])) {
            std::string text = KsCabText(settings, kAtomKeys[0]);
            // Empty text becomes the null atom, not an atom for the empty string, so the check
            // below catches it.
            id = text.empty() ? kTarvNullAtom : HX_HOST_CALL(kSource, HostAtom(text.c_str()));
            SetDirectory(o, id);
        }
        if (id == kTarvNullAtom)
            throw DirError{kTarvKsScriptGeneral, "PROP_DirectoryInfo_ID not specified"};
        // Puts the atom over the text the script gave, or adds the key when the script left it
        // out, so the handler gets an atom either way.
        settings.PutAtom(kAtomKeys[0], id);
        for (const char* key : {kAtomKeys[1], kAtomKeys[2]})
            if (settings.HasKey(key))
                settings.PutAtom(key, HX_HOST_CALL(kSource, HostAtom(KsCabText(settings, key).c_str())));
        int32_t status = HX_HOST_CALL(kSource, write(r->engine, settings.Cab()));
        if (status < 0) throw DirError{kTarvKsScriptGeneral, KsEngineText(*r, status)};
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 JSDirectory_connect(TarvKsObject object, const char* name,
                                            TarvKsObject args, TarvKsVal result) {
    return DirMember(object, name, args, [&](const CKs::ObjectRef& o) -> TarvKsBool16 {
        RequireAlive(o);
        HandlerRef* r = Parent(o);
        auto connect = HandlerWord<KsDirConnectProc>(r, 4);
        TarvKsObject params = nullptr;
        TarvKsBool16 ui = 0;
        TarvKsArgDesc desc[] = {KsArg("oParams", kTarvKsArgObject, kTarvKsArgOptional, &params),
                                KsArg("bUI", kTarvKsArgBool, kTarvKsArgOptional, &ui), KsArgEnd()};
        TarvKsBool16 parsed = 0;
        // BadArgs has raised the script error or left a getter's exception to the layer, so its
        // status is returned as it is; throwing a DirError here would raise another.
        if (KsChecks{object, name, args}.BadArgs(desc, parsed)) return parsed;
        CHxCab cab = KsObjectToCab(params);
        cab.EnsureCab();
        Bracket b(*r, kConnectOperation, ui != 0);
        void* connection = nullptr;
        int32_t status = HX_HOST_CALL(
            kSource, connect(r->engine, DirectoryOf(o), cab.Cab(), ui ? 1 : 0, &connection));
        if (status < 0) throw DirError{kTarvKsScriptGeneral, KsEngineText(*r, status)};
        // Only status 1 with a record makes an object. Another status that is not negative, or a
        // null record, still counts as success and leaves the result unset. The new object takes
        // its own use of the HandlerRef and so does not depend on this Directory object staying
        // alive.
        if (status == 1 && connection)
            KsSet(result, CKs::Val(JSDirConnection_registerMethods(
                              CKs::Context::OfObject(object), r,
                              static_cast<KsDirConnection*>(connection))));
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 JSDirectory_toString(TarvKsObject object, const char* name,
                                             TarvKsObject args, TarvKsVal result) {
    return DirMember(object, name, args, [&](const CKs::ObjectRef& o) -> TarvKsBool16 {
        RequireAlive(o);
        KsSet(result, "[Directory Object: id = " + AtomName(DirectoryOf(o)) + "]");
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 JSDirConnection_getProperty(TarvKsObject object, const char* name,
                                                    TarvKsVal result) {
    return DirMember(object, name, nullptr, [&](const CKs::ObjectRef& o) -> TarvKsBool16 {
        KsDirConnection* c = ConnectionOf(o);
        const std::string n = name;
        const struct {
            const char* name;
            int word;
        } offers[] = {{"canList", KsDirWord::kList},
                      {"canDoStandardSearch", KsDirWord::kStdSearch},
                      {"canDoCustomSearch", KsDirWord::kCustomSearch},
                      {"canDoCustomUISearch", KsDirWord::kCustomUISearch}};
        for (const auto& offer : offers)
            if (n == offer.name) {
                // Answered from the record alone: a word that is not null means yes, and the
                // handler is not called.
                KsSet(result, c->words[offer.word] != nullptr);
                return KsSuccess;
            }
        if (n != "name" && n != "uiName") throw DirError{kTarvKsScriptUnavailable, {}};
        CHxCab info;
        // The id is an atom in the cabinet and the display name is read as text, hence the two
        // ways of converting below.
        const char* key = n == "name" ? kAtomKeys[0] : "dirStdEntryName";
        if (!Information(c, info) || !info.HasKey(key)) throw DirError{kTarvKsScriptGeneral, {}};
        KsSet(result, n == "name" ? AtomName(AtomOf(info, key)) : KsCabText(info, key));
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 JSDirConnection_getGroups(TarvKsObject object, const char* name,
                                                  TarvKsVal result) {
    return DirMember(object, name, nullptr, [&](const CKs::ObjectRef& o) -> TarvKsBool16 {
        KsDirConnection* c = ConnectionOf(o);
        std::vector<std::string> names;
        // Without the word the names stay empty and the script gets an empty array, not an error.
        if (auto word = Word<KsDirCabProc>(c, KsDirWord::kGroups)) {
            CHxCab groups;
            groups.EnsureCab();
            if (HX_HOST_CALL(kSource, word(c, groups.Cab())) < 0) ConnectionFailed(c);
            // A handler leaves out the keys of groups without a name: every group is read.
            for (int32_t i = 0, left = groups.NumKeys();
                 i < 4 * kMaxGroups && left > 0 && static_cast<int32_t>(names.size()) < kMaxGroups; ++i)
                if (groups.HasKey(i)) {
                    // Only keys that are found count against left. With keys 0 and 3, left goes
                    // from 2 to 1 at index 0, indices 1 and 2 are passed over, and index 3 brings
                    // it to 0 and ends the loop with two names. A key that is not such an index
                    // never lowers left; the bound of 4 * 199 = 796 indices then ends the loop.
                    names.push_back(KsCabText(groups, std::to_string(i).c_str()));
                    --left;
                }
        }
        KsSet(result, KsArrayFromStrings(CKs::Context::OfObject(object), names));
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 JSDirConnection_setOutputFields(TarvKsObject object, const char* name,
                                                        TarvKsObject args, TarvKsVal result) {
    return DirMember(object, name, args, [&](const CKs::ObjectRef& o) -> TarvKsBool16 {
        KsDirConnection* c = ConnectionOf(o);
        TarvKsObject fields = nullptr;
        TarvKsBool16 custom = 0;
        TarvKsArgDesc desc[] = {KsArg("oFields", kTarvKsArgObject, 0, &fields),
                                KsArg("bCustom", kTarvKsArgBool, kTarvKsArgOptional, &custom),
                                KsArgEnd()};
        TarvKsBool16 parsed = 0;
        if (KsChecks{object, name, args}.BadArgs(desc, parsed)) return parsed;
        auto word = Word<KsDirFieldsProc>(c, custom ? KsDirWord::kCustomFields
                                                    : KsDirWord::kStdFields);
        if (!word) throw DirError{kNotOffered, {}};
        CHxCab in = KsObjectToCab(fields), unsupported;
        in.EnsureCab();
        unsupported.EnsureCab();
        if (HX_HOST_CALL(kSource, word(c, in.Cab(), unsupported.Cab())) < 0) ConnectionFailed(c);
        // The script gets the cabinet the handler was given to fill, even when it stays empty, so
        // success shows as an object without entries and not as true.
        KsSet(result, KsCabToObject(CKs::Context::OfObject(object), unsupported,
                                    "UnsupportedOptions"));
        return KsSuccess;
    });
}

// One entry of a standard search or a list as a UserIdentity object.
CKs::Val UserIdentity(const CKs::Context& ctx, const CHxCab& entry) {
    CKs::Object o(ctx, "UserIdentity");
    for (const char* key : {"firstName", "lastName", "fullName", "email"})
        if (entry.HasKey(key)) o[key].Put(KsCabText(entry, key));
    if (entry.GetType("certificates") == kTarvCabCab) {
        CHxCab certs = entry.GetCab("certificates");
        std::vector<CKs::Val> list;
        // Read from key 0 up to the first missing number: keys 0, 1 and 3 give two certificates.
        for (int32_t i = 0; certs.HasKey(i); ++i)
            list.push_back(CKs::Val(MakeKsCertificateObject(
                ctx, HxCrypt::CCert(certs.GetBinary(std::to_string(i).c_str())))));
        o["certificates"] = KsArrayOf(ctx, list);
    }
    if (entry.HasKey("defaultEncryptCert"))
        o["defaultEncryptCert"] = CKs::Val(
            MakeKsCertificateObject(ctx, HxCrypt::CCert(entry.GetBinary("defaultEncryptCert"))));
    o.SetClassName("UserIdentity");
    return CKs::Val(o);
}

extern "C" TarvKsBool16 JSDirConnection_search(TarvKsObject object, const char* name,
                                               TarvKsObject args, TarvKsVal result) {
    return DirMember(object, name, args, [&](const CKs::ObjectRef& o) -> TarvKsBool16 {
        KsDirConnection* c = ConnectionOf(o);
        TarvKsObject params = nullptr;
        TarvText group = nullptr;
        TarvKsBool16 custom = 0, ui = 0;
        TarvKsArgDesc desc[] = {KsArg("oParams", kTarvKsArgObject, kTarvKsArgOptional, &params),
                                KsArg("cGroupName", kTarvKsArgText, kTarvKsArgOptional, &group),
                                KsArg("bCustom", kTarvKsArgBool, kTarvKsArgOptional, &custom),
                                KsArg("bUI", kTarvKsArgBool, kTarvKsArgOptional, &ui), KsArgEnd()};
        TarvKsBool16 parsed = 0;
        if (KsChecks{object, name, args}.BadArgs(desc, parsed)) return parsed;
        // Once the arguments have parsed, the member owns the text the parser made, and adopting
        // it frees it on each way out. This must come after BadArgs, which frees the stored texts
        // itself when parsing fails.
        CHxText groupText = CHxText::Adopt(group);
        TarvText groupArg = groupText.IsEmpty() ? nullptr : groupText.Text();
        CHxCab in = KsObjectToCab(params), results;
        in.EnsureCab();
        results.EnsureCab();
        // bUI wins over bCustom, and bCustom over the parameters. With both flags true the custom
        // UI word is used and oParams is not passed on; with neither, an oParams with at least one
        // entry means a standard search, and an empty or absent one a list.
        const int word = ui       ? KsDirWord::kCustomUISearch
                         : custom ? KsDirWord::kCustomSearch
                         : in.NumKeys() > 0 ? KsDirWord::kStdSearch
                                            : KsDirWord::kList;
        if (!c->words[word]) throw DirError{kNotOffered, {}};
        int32_t status = 0;
        // The four words have two signatures, and only the standard and custom searches take the
        // parameters. The test must match the word chosen above, because Word casts without
        // checking.
        if (word == KsDirWord::kStdSearch || word == KsDirWord::kCustomSearch)
            status = HX_HOST_CALL(kSource, Word<KsDirSearchProc>(c, word)(c, in.Cab(), groupArg,
                                                                           results.Cab()));
        else
            status = HX_HOST_CALL(kSource, Word<KsDirGroupSearchProc>(c, word)(c, groupArg,
                                                                                results.Cab()));
        if (status < 0) ConnectionFailed(c);
        CKs::Context ctx = CKs::Context::OfObject(object);
        if (word == KsDirWord::kCustomSearch || word == KsDirWord::kCustomUISearch) {
            KsSet(result, KsCabToObject(ctx, results, "UserEntities"));
            return KsSuccess;
        }
        std::vector<CKs::Val> identities;
        // Entries are numbered from 0, and the first key that is missing or does not hold a
        // cabinet ends the list. No results give an empty array.
        for (int32_t i = 0; results.GetType(std::to_string(i).c_str()) == kTarvCabCab; ++i) {
            CHxCab entry = results.GetCab(i);
            identities.push_back(UserIdentity(ctx, entry));
        }
        KsSet(result, KsArrayOf(ctx, identities));
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 JSDirConnection_toString(TarvKsObject object, const char* name,
                                                 TarvKsObject args, TarvKsVal result) {
    return DirMember(object, name, args, [&](const CKs::ObjectRef& o) -> TarvKsBool16 {
        KsDirConnection* c = ConnectionOf(o);
        std::string text = "[DirConnection Object:";
        CHxCab info;
        // The name is an extra: a failure here is logged and the text stays "[DirConnection
        // Object:]". ConnectionOf is outside the try, so a dead object still raises its error.
        try {
            if (Information(c, info) && info.HasKey(kAtomKeys[0]))
                text += " id = " + AtomName(AtomOf(info, kAtomKeys[0]));
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "naming the directory");
        }
        KsSet(result, text + "]");
        return KsSuccess;
    });
}

// Directory objects never get a connection slot, so only the second half applies to them.
// Exceptions are stopped here because the caller is the script engine.
extern "C" void JSDirectory_finalize(TarvKsObject object) {
    if (!object) return;
    try {
        CKs::ObjectRef o(object);
        if (auto* c = static_cast<KsDirConnection*>(o.GetPrivate(kConnectionSlot))) {
            // Cleared before the release, so a later read of the slot finds no record to release
            // again. The connection goes first, while the handler it came from is still held.
            o.SetPrivate(kConnectionSlot, nullptr);
            if (auto release = Word<KsDirReleaseProc>(c, KsDirWord::kRelease)) release(c);
        }
        if (HandlerRef* r = Parent(o)) {
            o.SetPrivate(kParentSlot, nullptr);
            // True means that the last use is gone, and only then is the HandlerRef deleted; other
            // objects may still share it.
            if (ReleaseHandlerRef(*r)) delete r;
        }
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "freeing the directory object");
    }
}

// Stores the reference with one use more.
void Adopt(const CKs::Object& o, HandlerRef* ref) {
    // Without a HandlerRef the slot stays empty; HandlerWord then raises its error and the
    // finalizer has no use to give back.
    if (!ref) return;
    // Balanced by the ReleaseHandlerRef in JSDirectory_finalize, so an object that goes through
    // here needs that finalizer.
    ++ref->uses;
    o.SetPrivate(kParentSlot, ref);
}

} // namespace

CKs::Object JSDirectory_registerMethods(const CKs::Context& ctx, HandlerRef* ref,
                                        TarvAtom directory) {
    CKs::Object o(ctx, "Directory");
    SetDirectory(CKs::ObjectRef(o.Handle()), directory);
    Adopt(o, ref);
    o.DefineGetter("info", &JSDirectory_getInfo);
    o.DefineSetter("info", &JSDirectory_setInfo);
    o.DefineMethod("toString", &JSDirectory_toString);
    o.DefineMethod("valueOf", &JSDirectory_toString);
    o.DefineMethod("connect", &JSDirectory_connect);
    o.SetFinalizer(&JSDirectory_finalize);
    o.SetClassName("Directory");
    return o;
}

CKs::Object JSDirConnection_registerMethods(const CKs::Context& ctx, HandlerRef* ref,
                                            KsDirConnection* connection) {
    CKs::Object o(ctx, "DirConnection");
    // From here the object owns the record: the finalizer calls its release word, so the caller
    // must not release it as well.
    o.SetPrivate(kConnectionSlot, connection);
    Adopt(o, ref);
    for (const char* p : {"name", "uiName", "canList", "canDoStandardSearch", "canDoCustomSearch",
                          "canDoCustomUISearch"})
        o.DefineGetter(p, &JSDirConnection_getProperty);
    o.DefineGetter("groups", &JSDirConnection_getGroups);
    o.DefineMethod("toString", &JSDirConnection_toString);
    o.DefineMethod("valueOf", &JSDirConnection_toString);
    o.DefineMethod("setOutputFields", &JSDirConnection_setOutputFields);
    o.DefineMethod("search", &JSDirConnection_search);
    o.SetFinalizer(&JSDirectory_finalize);
    o.SetClassName("DirConnection");
    return o;
}
