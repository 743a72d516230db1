// The stand-in for the security-policy layer behind the recipient and policy methods: it
// answers from the fields a caller set and records every call.
#include "KsRecipients.h"

#include "KsErrors.h"
#include "KsValues.h"

#include "HostAccess.h"

#include <sstream>
#include <utility>

namespace {

// Plays the policy layer in memory: a caller fills the public fields, the service methods answer
// from them, and each service call adds a line to the calls record. Groups travel in a list class
// that the methods cast back to, so lists from another implementation cannot be mixed in.
// KsPolicyServices() returns whatever SetKsPolicyServices installed, and falls back to one shared
// instance when nothing is installed. That instance keeps its fields and its record between calls
// until Reset clears them.
class StandInGroups : public RecipientGroupList {
public:
    std::vector<KsPolicyStandIn::Group> groups;

    size_t Count() const override { return groups.size(); }
    void Append(RecipientGroupList& other) override {
        // The reference cast throws std::bad_cast for a list of another class. The entries are
        // moved out, so the other list is empty afterwards.
        auto& from = dynamic_cast<StandInGroups&>(other);
        for (auto& g : from.groups) groups.push_back(std::move(g));
        from.groups.clear();
    }
    // Builds one map per group, holding a one-entry "userEntities" sequence and a "permissions"
    // map. Children are finished before they are attached, and each release() hands the child to
    // its parent; until then the unique_ptr frees it if a step throws. The caller receives a raw
    // pointer and must take ownership of it.
    StructureBuilder::Sequence* ToStructure(StructureBuilder::Builder& builder) const override {
        std::unique_ptr<StructureBuilder::Sequence> out(builder.NewSequence());
        for (const KsPolicyStandIn::Group& g : groups) {
            std::unique_ptr<StructureBuilder::Map> group(builder.NewMap());
            std::unique_ptr<StructureBuilder::Sequence> entities(builder.NewSequence());
            std::unique_ptr<StructureBuilder::Map> entity(builder.NewMap());
            entity->PutText("fullName", KsText(g.fullName));
            entities->AppendConstructed(entity.release());
            group->PutConstructed("userEntities", entities.release());
            std::unique_ptr<StructureBuilder::Map> permissions(builder.NewMap());
            permissions->PutBool("allowAll", g.allowAll);
            group->PutConstructed("permissions", permissions.release());
            out->AppendConstructed(group.release());
        }
        return out.release();
    }
};

// A policy passes when every key of the filter matches (no "SP_Target" counts as the document).
bool Matches(const CHxCab& policy, const CHxCab& filter) {
    if (filter.HasKey("SP_IsFavorite") &&
        policy.GetBool("SP_IsFavorite", false) != filter.GetBool("SP_IsFavorite", false))
        return false;
    if (filter.HasKey("SP_Handler") &&
        policy.GetAtom("SP_Handler", kTarvNullAtom) != filter.GetAtom("SP_Handler", kTarvNullAtom))
        return false;
    // A target code of -1 in the filter matches neither a policy for the document (0) nor one for
    // attachments (1).
    return !filter.HasKey("SP_Target") ||
           policy.GetInt("SP_Target", 0) == filter.GetInt("SP_Target", 0);
}

// Null means that nothing is installed. The pointer is not owned, so an installed service must
// stay alive until it is replaced.
IKsPolicyServices* gServices = nullptr;

std::string Scalar(const CHxCab& cab, const char* key, int16_t type) {
    switch (type) {
    case kTarvCabBool: return cab.GetBool(key, false) ? "true" : "false";
    case kTarvCabInt: return std::to_string(cab.GetInt(key, 0));
    case kTarvCabDouble: {
        std::ostringstream out;
        out << cab.GetDouble(key, 0);
        return out.str();
    }
    case kTarvCabAtom: {
        TarvAtom a = cab.GetAtom(key, kTarvNullAtom);
        if (a == kTarvNullAtom) return "null-atom";
        const char* s =
            HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(a);
        return s ? s : "";
    }
    case kTarvCabText: return "'" + KsUtf8(CHxText(cab.GetTextRef(key))) + "'";
    case kTarvCabString: return std::string("'") + (cab.GetString(key) ? cab.GetString(key) : "") + "'";
    // Nested cabinets are described recursively, so the text shows the whole tree.
    case kTarvCabCab: return KsDescribeCab(KsCopyOfSubCab(cab, key));
    default: return "?";
    }
}

} // namespace

// Gives a one-line text for the calls record, in the cabinet's own key order, such as
// {SP_IsFavorite=true SP_Target=1}. Text and string values are put in single quotes.
std::string KsDescribeCab(const CHxCab& cab) {
    std::string out = "{";
    int32_t n = cab.IsEmpty() ? 0 : cab.NumKeys();
    for (int32_t i = 0; i < n; ++i) {
        int16_t type = -1;
        const char* key = cab.GetKeyAt(i, &type);
        if (!key) continue;
        std::string k = key;
        out += (i ? " " : "") + k + "=" + Scalar(cab, k.c_str(), type);
    }
    return out + "}";
}

// Returns the answers to "nothing found, nothing confirmed". Services installed through
// SetKsPolicyServices are left in place.
void KsPolicyStandIn::Reset() {
    calls.clear();
    policies.clear();
    handler = nullptr;
    ownGroup = false;
    picked.clear();
    confirm = false;
    chosen.clear();
    unknownRecipients = CHxCab(nullptr);
}

CHxCab KsCopyOfSubCab(const CHxCab& cab, const char* key) {
    CHxCab sub = cab.GetCab(key);
    return CHxCab(sub.Cab());
}

std::unique_ptr<RecipientGroupList> KsPolicyStandIn::NewRecipientGroupList() {
    calls.emplace_back("NewRecipientGroupList");
    return std::make_unique<StandInGroups>();
}

TarvSecurityHandlerRec* KsPolicyStandIn::ChooseSecurityHandler(const char* operation,
                                                               const char* preference,
                                                               int32_t stringId) {
    calls.push_back(std::string("ChooseSecurityHandler ") + operation + " " + preference + " " +
                    std::to_string(stringId));
    return handler;
}

std::unique_ptr<RecipientGroupList>
KsPolicyStandIn::MakeOwnCertRecipientGroup(TarvSecurityHandlerRec* h, bool flag) {
    calls.push_back(std::string("MakeOwnCertRecipientGroup ") + (h ? "handler" : "none") +
                    (flag ? " 1" : " 0"));
    // With ownGroup false the null result makes chooseRecipientsDialog stop before its picker.
    if (!ownGroup) return nullptr;
    auto own = std::make_unique<StandInGroups>();
    own->groups.push_back({"Own Certificates", true});
    return own;
}

bool KsPolicyStandIn::RunRecipientPicker(const CHxCab& options, RecipientGroupList& groups) {
    // The count is recorded before the picked groups are added, so it shows what the caller passed
    // in: 1 if only the own certificate group was there.
    calls.push_back("RunRecipientPicker " + std::to_string(groups.Count()) + " " +
                    KsDescribeCab(options));
    auto& list = dynamic_cast<StandInGroups&>(groups);
    // Copied rather than moved, so the next call can offer the same groups. They are added even if
    // confirm is false.
    for (const Group& g : picked) list.groups.push_back(g);
    return confirm;
}

CHxCab KsPolicyStandIn::SecPolicy_PoliciesMatching(const CHxCab& filter) {
    calls.push_back("SecPolicy_PoliciesMatching " + KsDescribeCab(filter));
    CHxCab out;
    out.EnsureCab();
    int32_t n = 0;
    for (const CHxCab& p : policies)
        if (Matches(p, filter)) {
            // The handle given to the result comes from a local copy, not from the stored entry.
            // The keys count matches, not positions: if the first and third of three policies
            // match, they get keys 0 and 1.
            CHxCab copy(p);
            TarvCab handed = copy.Handover();
            out.PutCab(n++, handed);
        }
    return out;
}

bool KsPolicyStandIn::SecPolicy_ChoosePolicy(const CHxCab& filter, std::string& id) {
    calls.push_back("SecPolicy_ChoosePolicy " + KsDescribeCab(filter));
    // An empty chosen id stands for a cancelled dialog; id is overwritten in that case too.
    id = chosen;
    return !chosen.empty();
}

CHxCab KsPolicyStandIn::SecPolicy_PolicyById(const std::string& id, int32_t flag) {
    calls.push_back("SecPolicy_PolicyById " + id + " " + std::to_string(flag));
    for (const CHxCab& p : policies) {
        // A policy without an "SP_Id" string is passed over, as it can match no id.
        const char* pid = p.GetString("SP_Id");
        if (pid && id == pid) return p;
    }
    throw KsErrorException(kTarvKsScriptGeneral, "No such security policy");
}

// Changes no document: doc, ui and engine only show up in the record. The first policy with the id
// is put in applied, while unknown is written only when unknownRecipients has keys, so otherwise
// the caller's value stays. With no match both are untouched and an error is thrown.
void KsPolicyStandIn::SecPolicy_ApplyPolicy(TarvPDDoc doc, const std::string& id, bool ui,
                                            void* engine, const CHxCab* groups, CHxCab& applied,
                                            CHxCab& unknown) {
    calls.push_back("SecPolicy_ApplyPolicy " + id + (doc ? " doc" : " none") + (ui ? " ui" : "") +
                    (engine ? " engine" : "") + (groups ? " " + KsDescribeCab(*groups) : ""));
    for (const CHxCab& p : policies) {
        const char* pid = p.GetString("SP_Id");
        if (!pid || id != pid) continue;
        applied = p;
        if (unknownRecipients.NumKeys() > 0) unknown = unknownRecipients;
        return;
    }
    throw KsErrorException(kTarvKsScriptGeneral, "No such security policy");
}

KsPolicyStandIn& KsPolicyStandInServices() {
    // Never destroyed: its cabinets must not outlive the host at exit.
    static KsPolicyStandIn* standIn = new KsPolicyStandIn;
    return *standIn;
}

IKsPolicyServices& KsPolicyServices() {
    return gServices ? *gServices : KsPolicyStandInServices();
}

// Returns the previous pointer, possibly null, so a caller can put it back later. Passing null
// brings back the shared fallback.
IKsPolicyServices* SetKsPolicyServices(IKsPolicyServices* services) {
    return std::exchange(gServices, services);
}
