// The documents' encryption methods, added to every "Doc" object: encryptForRecipients and
// addRecipientListCryptFilter check their context and arguments here and hand the groups to
// the certificate-security layer; encryptUsingPolicy hands a stored policy's id to the
// security-policy layer.
#include "CPDDoc.h"
#include "CaughtFailure.h"
#include "Errors.h"
#include "HostFrame.h"
#include "KsDocEncryption.h"
#include "KsMembers.h"
#include "KsNames.h"
#include "KsRecipients.h"
#include "KsSecurityHandler.h"
#include "KsStructure.h"

#include <TarvCryptDocHFT.h>

#include <cstring>

namespace {

// KsExtendDocument puts three encryption methods on a document's script object. Each goes the same
// way: Start checks the call and fetches the document, BadArgs parses the arguments, and the rest
// runs inside KsMember, which hands the groups or the policy to a layer and sets the result. The
// certificate layer is one shared pointer that SetKsDocEncryption must install before the two
// recipient methods can work; the policy method does not use it.
const char* const kSource = "KsCrypt";
constexpr uint16_t kInvalidGroup = 1377;

// A static inside a function, returned by reference: readers and SetKsDocEncryption share one
// pointer, which is null until a layer is set.
IKsDocEncryption*& Layer() {
    static IKsDocEncryption* layer = nullptr;
    return layer;
}

struct Cipher {
    int32_t code;
    int32_t keyLength; // bytes
};

// Compared exactly: "aes" is the default cipher.
Cipher ChooseCipher(const char* name) {
    // A null name and a name that matches neither string fall through to RC4, whose key length is
    // asked of the host instead of being fixed here. The AES lengths are the key bits over 8: 128
    // gives 16 and 256 gives 32.
    if (name && std::strcmp(name, "AES") == 0) return {kKsCipherAES128, 16};
    if (name && std::strcmp(name, "AES256") == 0) return {kKsCipherAES256, 32};
    return {kKsCipherRC4, HX_HOST_CALL(kSource, HostEntry<TarvQelCrypt::GetCryptKeyLengthProc>(
                                                    gQelHFT, TarvQelCrypt::kGetCryptKeyLength)(2))};
}

// The checks every method makes before reading its arguments: the event, a dead object, the
// document and the host's leave to change its security.  The document, or null with status.
TarvPDDoc Start(TarvKsObject object, const char* name, TarvKsObject args, TarvKsBool16& status) {
    KsChecks checks{object, name, args};
    try {
        // The || stops at the first check that fails, so just one error is raised, and the
        // document is not fetched for a refused call or a dead object.
        if (checks.Refused(KsBatchConsoleInitEvents(), 0, status) || checks.Dead(status))
            return nullptr;
        auto* doc = static_cast<TarvPDDoc>(KsCall([&] {
            return KsEntry<TarvKs::GetPrivateProc>(TarvKs::kGetPrivate)(object, "PDDoc");
        }));
        if (!doc) {
            status = RaiseKsError(object, name, args, kTarvKsScriptBadArg);
            return nullptr;
        }
        // A result other than 0 means that the permission is refused.
        if (CPDDoc(doc).PermRequest(TarvPerm::kDocument, TarvPerm::kChangeSecurity, nullptr)) {
            status = RaiseKsError(object, name, args, kTarvKsScriptNotAllowed);
            return nullptr;
        }
        return doc;
    } catch (...) {
        // The methods call Start outside KsMember, so exceptions have to be turned into a status
        // here.
        status = ReportKsCallbackFailure(object, name, args);
        return nullptr;
    }
}

// Groups given as an array count its elements; one group object counts as one.
uint32_t GroupCount(TarvKsObject groups) {
    if (!groups) return 0;
    CKs::ObjectRef o(groups);
    return o.IsArray() ? o.Length() : 1;
}

IKsDocEncryption& Need() {
    // Call this inside a KsMember body, since a missing layer is reported by throwing.
    if (!Layer()) throw KsErrorException(kTarvKsScriptUnavailable);
    return *Layer();
}

extern "C" TarvKsBool16 EncryptForRecipients(TarvKsObject object, const char* name,
                                             TarvKsObject args, TarvKsVal result) {
    TarvKsBool16 status = 0;
    TarvPDDoc doc = Start(object, name, args, status);
    if (!doc) return status;
    TarvKsObject groups = nullptr;
    // Starts at 1, so a script that leaves bMetaData out gets the same as one that passes true.
    TarvKsBool16 metadata = 1;
    const char* algorithm = nullptr;
    TarvKsArgDesc desc[] = {KsArg("oGroups", kTarvKsArgObject, 0, &groups),
                            KsArg("bMetaData", kTarvKsArgBool, kTarvKsArgOptional, &metadata),
                            KsArg("cEncryptionAlgorithm", kTarvKsArgString, kTarvKsArgOptional,
                                  &algorithm),
                            KsArgEnd()};
    if (KsChecks{object, name, args}.BadArgs(desc, status)) return status;
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        // Catches an empty array, which parses as an object but holds no group.
        if (GroupCount(groups) == 0) return RaiseKsError(object, name, args, kTarvKsScriptBadArg);
        CKs::Val value(CKs::Context::OfObject(object), groups);
        KsStructure::Parser parser(value);
        // The groups are checked before the document is handed over. Bad ones get an error number
        // of their own here, while AddRecipientListCryptFilter reports them as a bad argument.
        if (!Need().GroupsValid(parser)) throw general_error(kInvalidGroup, kSource, __LINE__);
        Need().EncryptForRecipients(doc, parser, metadata != 0, ChooseCipher(algorithm).code);
        KsSet(result, true);
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 AddRecipientListCryptFilter(TarvKsObject object, const char* name,
                                                    TarvKsObject args, TarvKsVal result) {
    TarvKsBool16 status = 0;
    TarvPDDoc doc = Start(object, name, args, status);
    if (!doc) return status;
    const char* filter = nullptr;
    TarvKsObject group = nullptr;
    const char* algorithm = nullptr;
    TarvKsArgDesc desc[] = {KsArg("cCryptFilter", kTarvKsArgString, 0, &filter),
                            KsArg("oGroup", kTarvKsArgObject, 0, &group),
                            KsArg("cEncryptionAlgorithm", kTarvKsArgString, kTarvKsArgOptional,
                                  &algorithm),
                            KsArgEnd()};
    if (KsChecks{object, name, args}.BadArgs(desc, status)) return status;
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        TarvAtom atom = HX_HOST_CALL(kSource, HostAtom(filter));
        // A filter takes exactly one group: a plain object or an array of one passes, an array of
        // two does not.
        if (GroupCount(group) != 1) return RaiseKsError(object, name, args, kTarvKsScriptBadArg);
        Cipher cipher = ChooseCipher(algorithm);
        CKs::Val value(CKs::Context::OfObject(object), group);
        KsStructure::Parser parser(value);
        if (!Need().GroupsValid(parser))
            return RaiseKsError(object, name, args, kTarvKsScriptBadArg);
        Need().AddRecipientListCryptFilter(doc, atom, parser, cipher.code, cipher.keyLength);
        KsSet(result, true);
        return KsSuccess;
    });
}

// The id of the policy: a SecurityPolicy object's "SP_Id", another object's "policyId";
// empty when it has none.
std::string PolicyId(TarvKsObject policy) {
    CKs::ObjectRef o(policy);
    if (std::strcmp(o.ClassName(), "SecurityPolicy") == 0) {
        const CHxCab* cab = KsSecurityPolicyOf(policy);
        // A SecurityPolicy object without a cabinet gives an empty id, which EncryptUsingPolicy
        // refuses as a bad argument.
        return cab ? KsCabText(*cab, "SP_Id") : std::string();
    }
    return KsCabText(KsObjectToCab(policy), "policyId");
}

extern "C" TarvKsBool16 EncryptUsingPolicy(TarvKsObject object, const char* name,
                                           TarvKsObject args, TarvKsVal result) {
    TarvKsBool16 status = 0;
    TarvPDDoc doc = Start(object, name, args, status);
    if (!doc) return status;
    TarvKsObject policy = nullptr, groups = nullptr, handler = nullptr;
    TarvKsBool16 ui = 0;
    TarvKsArgDesc desc[] = {KsArg("oPolicy", kTarvKsArgObject, 0, &policy),
                            KsArg("oGroups", kTarvKsArgObject, kTarvKsArgOptional, &groups),
                            KsArg("oHandler", kTarvKsArgObject, kTarvKsArgOptional, &handler),
                            KsArg("bUI", kTarvKsArgBool, kTarvKsArgOptional, &ui),
                            KsArgEnd()};
    if (KsChecks{object, name, args}.BadArgs(desc, status)) return status;
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        void* engine = nullptr;
        if (handler) {
            // The class is checked before the HandlerRef is fetched, so an object of another class
            // is refused. A handler without a reference leaves engine null, the same as no handler
            // at all.
            if (std::strcmp(CKs::ObjectRef(handler).ClassName(), "SecurityHandler") != 0)
                return RaiseKsError(object, name, args, kTarvKsScriptBadArg);
            if (HandlerRef* ref = GetKsHandlerRef(handler)) engine = ref->engine;
        }
        const std::string id = policy ? PolicyId(policy) : std::string();
        if (id.empty()) return RaiseKsError(object, name, args, kTarvKsScriptBadArg);
        CHxCab groupsCab;
        // The layer gets a null pointer when oGroups is left out and a cabinet when it is given,
        // so it can tell the two apart.
        if (groups) groupsCab = KsObjectToCab(groups);
        CHxCab applied, unknown;
        KsPolicyServices().SecPolicy_ApplyPolicy(doc, id, ui != 0, engine,
                                                 groups ? &groupsCab : nullptr, applied, unknown);
        CKs::Context ctx = CKs::Context::OfObject(object);
        CKs::Object results(ctx, "SecurityPolicyResults");
        // Always 0, because this object is built only after SecPolicy_ApplyPolicy has returned; an
        // exception from it leaves the body before this point.
        results["errorCode"].Put(int32_t{0});
        results["policyApplied"] = CKs::Val(MakeKsSecurityPolicyObject(ctx, applied));
        if (unknown.NumKeys() > 0)
            results["unknownRecipients"] = KsCabToObject(ctx, unknown, nullptr);
        results.SetClassName("SecurityPolicyResults");
        KsSet(result, CKs::Val(results));
        return KsSuccess;
    });
}

} // namespace

IKsDocEncryption* SetKsDocEncryption(IKsDocEncryption* layer) {
    // The earlier layer is handed back, not deleted, so a caller can put it back later. Setting
    // null takes the layer away and makes Need throw.
    IKsDocEncryption* old = Layer();
    Layer() = layer;
    return old;
}
IKsDocEncryption* KsDocEncryption() {
    return Layer();
}

// A failure is logged and does not reach the caller; methods defined before it stay on the object.
extern "C" void KsExtendDocument(TarvKsObject object, void*) {
    try {
        CKs::ObjectRef o(object);
        o.DefineMethod("encryptForRecipients", &EncryptForRecipients);
        o.DefineMethod("addRecipientListCryptFilter", &AddRecipientListCryptFilter);
        o.DefineMethod("encryptUsingPolicy", &EncryptUsingPolicy);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "defining the document's methods");
    }
}
