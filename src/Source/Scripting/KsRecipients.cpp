// security.chooseRecipientsDialog, getSecurityPolicies and chooseSecurityPolicy: the whole
// argument list becomes a cabinet whose first entry holds the options, and the policy layer
// answers with groups or policies that go back to the script as values.
#include "KsRecipients.h"

#include "KsMembers.h"
#include "KsNames.h"
#include "KsStructure.h"

#include "CHxText.h"
#include "HostFrameCore.h"


namespace {

// Answers three script methods that let a script choose recipients or list and choose security
// policies. Each entry point first calls Start, which checks the event, then the dead object, and
// turns the arguments into an options cabinet; the real work runs in a second KsMember call once
// Start has returned true. The two policy methods reduce their options to a filter cabinet before
// asking KsPolicyServices(), while the recipient method hands its options to the picker as they
// came. When the user backs out, the result value is left unset.
const char* const kOperation = "docEncrypt";
const char* const kHandlerPreference = "Handlers:PrivKey";
constexpr int32_t kHandlerChooserText = 1402;
constexpr int32_t kPolicyLookupFlag = 2;

KsEventTable& RecipientEvents() {
    static KsEventTable table{{"Console", "Exec"}, {"App", "Init"}};
    return table;
}
KsEventTable& PolicyListEvents() {
    static KsEventTable table{{"Batch", "Exec"}, {"Console", "Exec"}, {"App", "Init"}};
    return table;
}
KsEventTable& PolicyChoiceEvents() {
    static KsEventTable table{{"Console", "Exec"}, {"App", "Init"}};
    return table;
}

// The arguments as a cabinet; a host error while converting is error 12, script code that
// threw while its value was read the script exception.
CHxCab ArgumentCab(TarvKsObject args) {
    CKs::Context ctx = CKs::Context::OfObject(args);
    // Clears an exception left from earlier, so that ThrowPending below reports what this
    // conversion raised and nothing older.
    ctx.ClearPending();
    CHxCab cab;
    try {
        cab = WithHostFrame([&] { return KsObjectToCab(args); }, [](uint32_t) -> CHxCab {
            throw KsErrorException(kTarvKsScriptHostError);
        });
    } catch (const HxUtil::ChainedException& e) {
        if (IsKsScriptError(e)) throw KsErrorException(kTarvKsScriptHostError);
        throw;
    }
    ctx.ThrowPending();
    return cab;
}

// A copy of the sub-cabinet under key of cab, or an empty cabinet.
CHxCab SubCab(const CHxCab& cab, const char* key) {
    CHxCab out;
    if (cab.GetType(key) == kTarvCabCab) out = KsCopyOfSubCab(cab, key);
    // An entry that is missing or is no cabinet, such as a number, ends as empty options rather
    // than as an error.
    out.EnsureCab();
    return out;
}

// The event check, the dead-object check and the options; false when the member must stop.
bool Start(TarvKsObject object, const char* name, TarvKsObject args, KsEventTable& events,
           const char* optionsKey, CHxCab& options, TarvKsBool16& status) {
    KsChecks checks{object, name, args};
    // This check runs outside KsMember and so needs its own catch: the callers are extern "C"
    // callbacks, which an exception must not leave.
    try {
        if (checks.Refused(events, 0, status)) return false;
    } catch (...) {
        status = ReportKsCallbackFailure(object, name, args);
        return false;
    }
    status = KsMember(object, name, args, [&]() -> TarvKsBool16 {
        RequireKsValue(!KsIsDead(object), kTarvKsScriptDead);
        CHxCab first = SubCab(ArgumentCab(args), "0");
        // With no optionsKey the first argument is itself the options. With "oOptions" they sit
        // one level deeper: {oOptions: {bFavorites: true}} yields {bFavorites: true}.
        options = optionsKey ? SubCab(first, optionsKey) : first;
        return KsSuccess;
    });
    return status == KsSuccess;
}

TarvAtom HandlerAtom(const std::string& handler) {
    // Local statics, so these atoms are requested from the host at the first call and not while
    // the program loads.
    static const TarvAtom rizOre = HostAtom("Orvane.RizOre");
    static const TarvAtom kvt = HostAtom("Orvane.Kvt");
    if (handler == "Orvane.Standard") return HostAtom("Standard");
    if (handler == "Orvane.Qvkline") return rizOre;
    if (handler == "Orvane.Kvt") return kvt;
    return kTarvNullAtom;
}

// Any other text, the empty one included, gives -1, which differs from both valid codes.
int32_t TargetCode(const std::string& target) {
    return target == "document" ? 0 : target == "attachments" ? 1 : -1;
}

// A key goes into the filter only if the script gave the option, so an absent option does not
// restrict the search. bFavorites set to false is therefore not the same as leaving it out: it
// asks for policies that are not favorites. For example, {cTarget: "attachments"} becomes
// {SP_Target=1}.
CHxCab PolicyFilter(const CHxCab& options) {
    CHxCab filter;
    filter.EnsureCab();
    if (options.HasKey("bFavorites"))
        filter.PutBool("SP_IsFavorite", options.GetBool("bFavorites", false));
    if (options.HasKey("cHandler"))
        filter.PutAtom("SP_Handler", HandlerAtom(KsCabText(options, "cHandler")));
    if (options.HasKey("cTarget")) filter.PutInt("SP_Target", TargetCode(KsCabText(options, "cTarget")));
    return filter;
}

extern "C" TarvKsBool16 ChooseRecipients(TarvKsObject object, const char* name, TarvKsObject args,
                                         TarvKsVal result) {
    CHxCab options;
    TarvKsBool16 status = 0;
    if (!Start(object, name, args, RecipientEvents(), nullptr, options, status)) return status;
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        IKsPolicyServices& services = KsPolicyServices();
        std::unique_ptr<RecipientGroupList> groups = services.NewRecipientGroupList();
        if (options.GetBool("bUserCert", false)) {
            TarvSecurityHandlerRec* handler =
                services.ChooseSecurityHandler(kOperation, kHandlerPreference, kHandlerChooserText);
            std::unique_ptr<RecipientGroupList> own =
                services.MakeOwnCertRecipientGroup(handler, true);
            // Without a group for the user's own certificate the method ends with 0 before the
            // picker opens, and no error is raised here.
            if (!own) return TarvKsBool16(0);
            // Appended before the picker runs, so the picker starts with the own certificate group
            // already in the list.
            groups->Append(*own);
        }
        if (!services.RunRecipientPicker(options, *groups)) return TarvKsBool16(0);
        CKs::Context ctx = CKs::Context::OfObject(object);
        KsStructure::Builder builder(ctx);
        KsSet(result, KsStructure::TakeValue(ctx, groups->ToStructure(builder)));
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 GetPolicies(TarvKsObject object, const char* name, TarvKsObject args,
                                    TarvKsVal result) {
    CHxCab options;
    TarvKsBool16 status = 0;
    if (!Start(object, name, args, PolicyListEvents(), "oOptions", options, status)) return status;
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        CHxCab policies = KsPolicyServices().SecPolicy_PoliciesMatching(PolicyFilter(options));
        CKs::Context ctx = CKs::Context::OfObject(object);
        CKs::Val array = CKs::Val::NewOf(ctx, "Array");
        int32_t count = policies.IsEmpty() ? 0 : policies.NumKeys();
        // The policies must be keyed by consecutive numbers from 0, since the keys are rebuilt
        // from the counter. Array index and key stay equal.
        for (int32_t i = 0; i < count; ++i) {
            char key[kFormatLongBytes];
            FormatLong(key, i);
            CKs::Property(array, i) = 
                CKs::Val(MakeKsSecurityPolicyObject(ctx, KsCopyOfSubCab(policies, key)));
        }
        KsSet(result, array);
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 ChoosePolicy(TarvKsObject object, const char* name, TarvKsObject args,
                                     TarvKsVal result) {
    CHxCab options;
    TarvKsBool16 status = 0;
    if (!Start(object, name, args, PolicyChoiceEvents(), "oOptions", options, status))
        return status;
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        IKsPolicyServices& services = KsPolicyServices();
        std::string id;
        // Backing out counts as success here, unlike in ChooseRecipients, which returns 0 when its
        // picker is not confirmed.
        if (!services.SecPolicy_ChoosePolicy(PolicyFilter(options), id)) return KsSuccess;
        CHxCab policy = services.SecPolicy_PolicyById(id, kPolicyLookupFlag);
        KsSet(result, MakeKsSecurityPolicyObject(CKs::Context::OfObject(object), policy));
        return KsSuccess;
    });
}

} // namespace

// Text values are converted to UTF-8 and plain strings are taken as they are. A missing key, a
// null string or a value of another type gives an empty string, so callers cannot tell these cases
// apart.
std::string KsCabText(const CHxCab& cab, const char* key) {
    if (cab.GetType(key) == kTarvCabText) return KsUtf8(CHxText(cab.GetTextRef(key)));
    const char* s = cab.GetType(key) == kTarvCabString ? cab.GetString(key) : nullptr;
    return s ? s : "";
}

void KsDefineRecipientMethods(const CKs::Object& security) {
    security.DefineMethod("chooseRecipientsDialog", &ChooseRecipients);
    security.DefineMethod("getSecurityPolicies", &GetPolicies);
    security.DefineMethod("chooseSecurityPolicy", &ChoosePolicy);
}
