// Path validation of one chain from its first link (the anchor) to its last: RFC 5280 6.1 with
// the chain model of validity, the builder's basic-constraints preferences and its policy
// inputs and results.
#include "ChainBuilder.h"

#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxPKI/SPIUtils.h>

#include "GraphInternal.h"

#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Extensions/NameConstraintState.h>
#include <HxCrypt/Extensions/NameConstraints.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxCrypt/Extensions/ValidPolicyTree.h>
#include <HxCrypt/Extensions/ValidationExtensions.h>
#include <HxUtil/Exception.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace HxCrypt {

using HxPKI::LinkIterator;
namespace Trouble = HxPKI::Trouble;

namespace {

// Indents the log for as long as the object lives. The destructor restores the old depth on every
// way out, including exceptions and the early returns of Process.
class Indent {
public:
    explicit Indent(HxUtil::Logger& log) : log_(log), before_(log.GetIndent()) {
        log_.SetIndent(before_ + 3);
    }
    ~Indent() { log_.SetIndent(before_); }

private:
    HxUtil::Logger& log_;
    uint32_t before_;
};

// Finds an extension whether or not its content is of a known class, which is enough for reading
// its critical flag. Null when the certificate does not have it.
const IExtension* FindExtension(const IBaseCert& cert, uint32_t row) {
    IExtensions& list = cert.getExtensions();
    IExtensions::Iterator it = list.find(COID(row));
    if (it == list.mutableEnd()) return nullptr;
    return &*it;
}

constexpr const char* kCB = "Orvane_ChainBuilder";

struct PolicyInputs {
    std::vector<COID> userSet;
    bool mappingInhibit = false, explicitPolicy = false, anyPolicyInhibit = false;
};

// One identifier in dotted text, a string or a text.
COID OIDAt(const HxUtil::CCab& cab, const char* key) {
    if (cab.GetType(key) == HxUtil::CCab::kString) return COID::fromDotted(cab.GetString(key));
    return COID(cab.GetText(key));
}

// Reads the keys "0", "1", "2" and so on and stops at the first one missing, so entries after a
// gap are not seen. writeOIDListToCab produces this layout.
std::vector<COID> OIDList(const HxUtil::CCab& cab) {
    std::vector<COID> out;
    for (uint32_t i = 0;; ++i) {
        const std::string key = std::to_string(i);
        if (!cab.KnownKey(key.c_str())) break;
        out.push_back(OIDAt(cab, key.c_str()));
    }
    return out;
}

// The acceptable policies for the certificate at a chain position (the anchor is 0): the list's
// identifiers, and of each entry that the security settings store ("Start", "End", "Value")
// those of an entry whose range holds the position.
std::vector<COID> AcceptableAt(const HxUtil::CCab& list, int32_t position) {
    std::vector<COID> out;
    for (uint32_t i = 0;; ++i) {
        const std::string key = std::to_string(i);
        if (!list.KnownKey(key.c_str())) break;
        if (list.GetType(key.c_str()) != HxUtil::CCab::kCab) {
            out.push_back(OIDAt(list, key.c_str()));
            continue;
        }
        const HxUtil::CCab entry = list.GetCab(key.c_str());
        // A bound that is missing or not an integer leaves that side open.
        auto bound = [&](const char* name, int32_t absent) {
            return entry.KnownKey(name) && entry.GetType(name) == HxUtil::CCab::kInt
                       ? entry.GetInt(name)
                       : absent;
        };
        // Both ends belong to the range: Start 1 and End 2 cover the two certificates after the
        // anchor, but not the anchor at 0 or the link at 3.
        if (position < bound("Start", 0) || position > bound("End", INT32_MAX)) continue;
        if (entry.KnownKey("Value") && entry.GetType("Value") == HxUtil::CCab::kCab)
            for (const COID& oid : OIDList(entry.GetCab("Value")))
                out.push_back(oid);
    }
    return out;
}

// The identifiers of one text, apart at white space, commas and semicolons.
std::vector<COID> SplitOIDs(std::string_view text) {
    std::vector<COID> out;
    const char* const separators = " \t\r\n,;";
    // Runs of separators count as one. For "1.2.3, 1.2.4" the first identifier spans 0 to 5, and
    // the search for the next one skips the comma and the space and goes on at 7. After the last
    // identifier both positions are npos and the loop ends.
    for (size_t from = text.find_first_not_of(separators); from != std::string_view::npos;) {
        const size_t to = text.find_first_of(separators, from);
        out.push_back(COID::fromDotted(text.substr(from, to - from)));
        from = text.find_first_not_of(separators, to);
    }
    return out;
}

// Each input from "PolicyParams" where that cabinet holds it, else from the same key directly
// in the builder's cabinet, where the security settings store it (the initial policy set there
// is one string of identifiers).
PolicyInputs ReadPolicyInputs(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                              HxPKI::ICertSource& trust, LinkIterator first,
                              const LinkIterator& end) {
    PolicyInputs in;
    const HxUtil::CCab params =
        prefs.HasPref(kCB, "PolicyParams") ? prefs.GetCab(kCB, "PolicyParams") : HxUtil::CCab();
    auto flag = [&](const char* key, bool& out) {
        if (params.KnownKey(key)) {
            // A key of the wrong type in the parameters leaves the flag as it was, and the
            // builder's own preference is not asked in its place.
            if (params.GetType(key) == HxUtil::CCab::kBool) out = params.GetBool(key);
        } else if (prefs.HasPref(kCB, key)) {
            out = prefs.GetBool(kCB, key, out);
        }
    };
    if (params.KnownKey("user_initial_policy_set"))
        in.userSet = OIDList(params.GetCab("user_initial_policy_set"));
    else if (prefs.HasPref(kCB, "user_initial_policy_set"))
        in.userSet = SplitOIDs(prefs.GetText(kCB, "user_initial_policy_set"));
    flag("initial_policy_mapping_inhibit", in.mappingInhibit);
    flag("initial_explicit_policy", in.explicitPolicy);
    flag("initial_any_policy_inhibit", in.anyPolicyInhibit);
    HxPKI::CertInfo probe;
    // The source's policies count only when it knows the first link, the anchor of this chain.
    if (trust.GetCertInfo(context, first->GetCertificate(), probe)) {
        std::optional<HxPKI::CertInfo> gathered;
        for (LinkIterator it = first; !(it == end); ++it) {
            HxPKI::CertInfo info;
            if (trust.GetCertInfo(context, it->GetCertificate(), info) && info.trustFlags != 0) {
                gathered.emplace();
                // Each hit replaces the one before, so the record of the last link with non-zero
                // flags is the one that is used.
                gathered->Assign(info);
            }
        }
        // Compared as a signed number: flags with the top bit set are negative and add nothing to
        // the inputs.
        if (gathered && static_cast<int32_t>(gathered->trustFlags) > 0) {
            for (const COID& p : gathered->policies)
                in.userSet.push_back(p);
            // The source can only switch a restriction on; one that the preferences have already
            // set stays set.
            in.mappingInhibit = in.mappingInhibit || gathered->initialPolicyMappingInhibit;
            in.explicitPolicy = in.explicitPolicy || gathered->initialExplicitPolicy;
            in.anyPolicyInhibit = in.anyPolicyInhibit || gathered->initialAnyPolicyInhibit;
        }
    }
    // An empty set would leave no policy acceptable to the user, so no preference is expressed as
    // anyPolicy, which accepts them all.
    if (in.userSet.empty()) in.userSet.push_back(COID(OIDRow::kAnyPolicy));
    return in;
}

using OIDCollector = HxUtil::CVirtualInserter<COID, std::vector<COID>>;

// Stores each entry's DER under the next list key.
class ValidPolicySink : public HxUtil::CBase, public HxUtil::IOutputIterator<CTVPair> {
public:
    explicit ValidPolicySink(HxUtil::CCab cab) : cab_(std::move(cab)) {}
    IOutputIterator* Clone() const override { return new ValidPolicySink(HxUtil::CCab(cab_)); }
    void Put(const CTVPair& entry) override { HxPKI::AppendToList(cab_, EncodeToBlob(entry)); }

private:
    HxUtil::CCab cab_;
};

} // namespace

void writeOIDListToCab(const std::vector<COID>& oids, HxUtil::CCab& cab) {
    for (size_t i = 0; i < oids.size(); ++i)
        cab.PutString(std::to_string(i).c_str(), oids[i].toDotted().c_str());
}

namespace {

// The outputs of one walk's policy processing, held for the wrap-up.
struct PolicyProcessingResults {
    bool explicitPolicyIndicator = false;
    std::vector<COID> authoritiesConstrained, userConstrained;
};

// "PolicyProcessingResults" of the chain: the two sets first, then the indicator.
void writePolicyProcessingResults(const PolicyProcessingResults& results,
                                  HxUtil::CCab& chainResults) {
    // All three entries are written even when the sets are empty, so a reader can tell a finished
    // walk with no policies from one that stopped early.
    HxUtil::CCab cab, authorities, user;
    writeOIDListToCab(results.authoritiesConstrained, authorities);
    writeOIDListToCab(results.userConstrained, user);
    cab.PutCab("authorities_constrained_policy_set", authorities);
    cab.PutCab("user_constrained_policy_set", user);
    cab.PutBool("explicit_policy_indicator", results.explicitPolicyIndicator);
    chainResults.PutCab("PolicyProcessingResults", cab);
}

// Turns the two failures that have a trouble bit of their own into that bit; any other code is
// reported as unexpected.
uint32_t FlagOf(const HxUtil::SimpleException& e) {
    if (e.Code() == kUnsupportedNameForm) return Trouble::kNotSupportedNameConstraint;
    if (e.Code() == kVerifyFailure) return Trouble::kInvalidSignature;
    return Trouble::kUnexpectedError;
}

bool Before(const HxUtil::CTime& a, const HxUtil::CTime& b) {
    return a < b;
}

// Runs one certificate's processing; its trouble bit (or the bit of the exception it raised)
// goes into the link's results, which are answered.
template <class Body> uint32_t Guarded(HxPKI::IChainLink& link, Body&& body) {
    uint32_t bit = 0;
    try {
        bit = body();
    } catch (const HxUtil::SimpleException& e) {
        // An exception is recorded as trouble of this link and does not leave ValidateChain, so
        // the caller still gets results for the links before it.
        bit = FlagOf(e);
    } catch (...) {
        bit = Trouble::kUnexpectedError;
    }
    if (bit) ChainBuilder::AddTroubleFlags(link.GetResults(), bit);
    // Answers all bits of the link, not just the new one. Bits that the body added itself, or that
    // were there before, therefore stop the walk as well.
    return ChainBuilder::GetTroubleFlags(link.GetResults());
}

// The state of one walk over a chain of two or more links, and the steps for one certificate.
// Each step answers the trouble bit that ends the walk, or 0.
class PathWalk {
public:
    // A counter at 0 means that the rule is in force now; n + 1 is more than the walk can count
    // down. With three links explicitPolicy_ starts at 4, the middle certificate takes it to 3 and
    // WrapUp to 2, so it reaches 0 only if a certificate lowers it.
    PathWalk(uint32_t n, const PolicyInputs& inputs, const IBaseCert& anchor,
             HxPKI::IPrefContext& prefs, HxUtil::Logger& log, const HxUtil::CTime& time)
        : explicitPolicy_(inputs.explicitPolicy ? 0 : static_cast<int32_t>(n + 1)),
          inhibitAny_(inputs.anyPolicyInhibit ? 0 : static_cast<int32_t>(n + 1)),
          policyMapping_(inputs.mappingInhibit ? 0 : static_cast<int32_t>(n + 1)),
          maxPathLen_(static_cast<int32_t>(n)), workingKey_(anchor.getPublicKey()),
          workingIssuer_(anchor.getSubject()), userSet_(inputs.userSet), prefs_(prefs.Clone()),
          log_(log), time_(time) {
        // The walk pushes its certificates onto a clone, so the caller's preferences do not
        // change; the clone starts without any pushed earlier.
        prefs_->ResetCertificates();
    }

    // One certificate: first and last by position, next the link after it.
    uint32_t Process(HxPKI::IChainLink& link, const LinkIterator& next, bool first, bool last,
                     const LinkIterator& chainFirst, const LinkIterator& chainEnd,
                     HxUtil::CCab& chainResults) {
        // Taken before any check, so the number always matches the link's place in the chain.
        const int32_t position = position_++;
        Indent indent(log_);
        std::unique_ptr<IBaseCert> cert(HxPKI::SPIUtils::GetLinkCertificate(link));
        log_.Printf(HxUtil::Logger::kDetail, "Processing Certificate: %s", describeForLog(*cert).c_str());
        // Pushed before the checks below, which read their preferences from this context.
        prefs_->PushCertificate(*cert);
        const bool selfIssued = HxPKI::IsSelfIssued(*cert);
        // Only an anchor that is not self-issued goes unchecked, since the key of its issuer is
        // not in the chain. A self-issued anchor is verified with its own key, which the
        // constructor put into workingKey_.
        if (!(first && !selfIssued) && !HxPKI::VerifyCertSignature(*cert, workingKey_))
            return Trouble::kInvalidSignature;
        if (uint32_t bit = Dates(link, *cert, next, last)) return bit;
        // The first certificate sets up the state, and must be able to issue the next one.
        if (first) {
            if (uint32_t bit = MayIssue(*cert, *next)) return bit;
            return SignsCerts(*cert);
        }
        // The signature alone is not enough: the issuer named in the certificate must also be the
        // subject of the one before.
        if (!(cert->getIssuer() == workingIssuer_)) return Trouble::kIssuerNameMismatch;
        if (uint32_t bit = Names(*cert, selfIssued, last)) return bit;
        bool policiesCritical = false;
        if (uint32_t bit = Policies(*cert, selfIssued, last, position, policiesCritical))
            return bit;
        if (last) return WrapUp(*cert, selfIssued, chainFirst, chainEnd, chainResults);
        // Runs after the checks, so the constraints in a certificate bind the ones below it and
        // not the certificate itself.
        if (uint32_t bit = Prepare(*cert, selfIssued, *next, policiesCritical)) return bit;
        // Moves the policy tree on to the level of the next certificate, once the mappings of this
        // one have been applied.
        tree_.NextDepth();
        return 0;
    }

private:
    // The validity period at the verification time, or under the chain model at the time the
    // next certificate was made.
    uint32_t Dates(HxPKI::IChainLink& link, const IBaseCert& cert, const LinkIterator& next,
                   bool last) {
        HxUtil::CTime t = time_;
        // Written before the first check so that a link that fails still shows the time it was
        // checked against.
        HxPKI::SPIUtils::SetVerificationTime(link, t);
        if (Before(t, cert.getNotBefore())) return Trouble::kNotTimeValid;
        const bool chainModel = ProviderPrefs::GetValidityModel(*prefs_) == 1;
        // The last certificate has issued nothing in this chain, so it keeps the verification time
        // under either model.
        if (chainModel && !last) {
            log_.Printf(HxUtil::Logger::kDetail, "%s", "Using chain model");
            std::unique_ptr<IBaseCert> issued(HxPKI::SPIUtils::GetLinkCertificate(*next));
            auto* generated = getCertExtension<DateOfCertGen>(*issued, OIDRow::kDateOfCertGen);
            // The generation date is preferred when the certificate states one, since notBefore
            // may lie earlier or later than the real time of issue.
            t = generated ? HxUtil::CTime(*generated) : issued->getNotBefore();
            HxPKI::SPIUtils::SetVerificationTime(link, t);
        }
        HxPKI::SPIUtils::SetValidityModel(link, chainModel ? 1 : 0);
        log_.Printf(HxUtil::Logger::kDetail, "verification time = %s",
                    HxUtil::ToString(t.ToText(24)).c_str());
        return Before(cert.getNotAfter(), t) ? Trouble::kNotTimeValid : 0;
    }

    uint32_t Names(const IBaseCert& cert, bool selfIssued, bool last) {
        auto* pkc = dynamic_cast<const CCert*>(&cert);
        // Attribute certificates are not held to name constraints. Self-issued certificates in the
        // middle of the chain are exempt too, but a self-issued last one is checked.
        if (!pkc || (selfIssued && !last)) return 0;
        // An unset permitted_ allows every name, and an unset excluded_ forbids none. A name that
        // falls under both is refused.
        if ((excluded_ && excluded_->Excludes(*pkc)) || (permitted_ && !permitted_->Permits(*pkc)))
            return Trouble::kNameConstraintViolation;
        return 0;
    }

    uint32_t Policies(const IBaseCert& cert, bool selfIssued, bool last, int32_t position,
                      bool& critical) {
        if (const IExtension* ext = FindExtension(cert, OIDRow::kCertificatePolicies)) {
            critical = ext->isCritical();
            auto* policies =
                getCertExtension<CCertificatePolicies>(cert, OIDRow::kCertificatePolicies);
            // anyPolicy counts while its counter is above 0. Self-issued certificates before the
            // last may use it even afterwards.
            if (!tree_.IsNull() && policies)
                tree_.ProcessCertPolicies(*policies, critical,
                                          inhibitAny_ > 0 || (selfIssued && !last));
            if (policies && prefs_->HasPref(kCB, "AcceptablePolicyOIDs")) {
                const std::vector<COID> acceptable =
                    AcceptableAt(prefs_->GetCab(kCB, "AcceptablePolicyOIDs"), position);
                // An empty list means that no restriction applies at this position. Otherwise one
                // matching policy is enough: with A and B acceptable, a certificate with B and C
                // passes.
                bool ok = acceptable.empty();
                for (const CTVPair* p : *policies)
                    ok = ok || std::find(acceptable.begin(), acceptable.end(), p->getType()) !=
                                   acceptable.end();
                if (!ok) return Trouble::kInvalidPolicyConstraint;
            }
        } else {
            // A certificate without policies ends the tree for the rest of the chain. That is an
            // error only if an explicit policy is required, now or further down.
            tree_.MakeNull();
        }
        return explicitPolicy_ == 0 && tree_.IsNull() ? Trouble::kInvalidPolicyConstraint : 0;
    }

    uint32_t WrapUp(const IBaseCert& cert, bool selfIssued, const LinkIterator& chainFirst,
                    const LinkIterator& chainEnd, HxUtil::CCab& chainResults) {
        if (!selfIssued && explicitPolicy_ > 0) --explicitPolicy_;
        auto* constraints = getCertExtension<CPolicyConstraints>(cert, OIDRow::kPolicyConstraints);
        // Only the value 0 matters here, as no certificate follows to which a larger number could
        // apply.
        if (constraints && constraints->requireExplicitPolicy() == 0) explicitPolicy_ = 0;
        if (hasUnrecognizedCriticalExtension(cert)) return Trouble::kUnrecognizedCriticalExtension;
        PolicyProcessingResults results;
        results.explicitPolicyIndicator = explicitPolicy_ == 0;
        OIDCollector a(results.authoritiesConstrained), u(results.userConstrained);
        // The order counts: the authorities' set has to be read before the intersection, which
        // removes from the tree what the user does not accept. The user's set is what remains.
        tree_.GetPolicySet(a);
        tree_.IntersectUserPolicySet(userSet_);
        tree_.GetPolicySet(u);
        writePolicyProcessingResults(results, chainResults);
        int32_t depth = 0;
        for (LinkIterator l = chainFirst; !(l == chainEnd); ++l, ++depth) {
            // A new list is put in first, so entries from an earlier validation of the same chain
            // do not pile up. Depth 0 belongs to the anchor, 1 to the link after it, and so on.
            l->GetResults().PutCab("valid_policies", HxUtil::CCab());
            ValidPolicySink sink(l->GetResults().GetCab("valid_policies"));
            tree_.GetValidPolicies(depth, sink);
        }
        // Checked after the results are stored, so they can be read even when the chain fails at
        // this point.
        return explicitPolicy_ == 0 && tree_.IsNull() ? Trouble::kInvalidPolicyConstraint : 0;
    }

    // The state for the next certificate, and what this one must be to issue it.
    uint32_t Prepare(const IBaseCert& cert, bool selfIssued, HxPKI::IChainLink& next,
                     bool policiesCritical) {
        if (auto* mappings = getCertExtension<CPolicyMappings>(cert, OIDRow::kPolicyMappings)) {
            // anyPolicy may not be mapped in either direction, and a single such pair rejects the
            // certificate before the tree is touched.
            for (const CPolicyMapping* m : *mappings)
                if (m->issuerDomainPolicy().is(OIDRow::kAnyPolicy) ||
                    m->subjectDomainPolicy().is(OIDRow::kAnyPolicy))
                    return Trouble::kInvalidPolicyConstraint;
            // Uses the counter as the earlier certificates left it; this certificate's own limit
            // is applied further down.
            tree_.ProcessPolicyMappings(*mappings, policyMapping_, policiesCritical);
        }
        workingIssuer_ = cert.getSubject();
        CPublicKey key = cert.getPublicKey();
        // A DSA key may leave out its parameters and take those of its issuer. An algorithm
        // identifier with nothing but the DSA identifier is such a key, so it gets the parameters
        // from the working key, which must not be replaced before this.
        if (key.getAlgorithmID() == CAlgorithmID(COID(OIDRow::kIdDsa)) &&
            workingKey_.getKeyAlgorithmOID().is(OIDRow::kIdDsa))
            key.setAlgorithmID(workingKey_.getAlgorithmID());
        workingKey_ = key;
        if (auto* nc = getCertExtension<CNameConstraints>(cert, OIDRow::kNameConstraints))
            AddNameConstraints(*nc);
        // Self-issued certificates do not use up the counters, so an issuer can change its key
        // without shortening what is allowed below it.
        if (!selfIssued) {
            if (explicitPolicy_ > 0) --explicitPolicy_;
            if (policyMapping_ > 0) --policyMapping_;
            if (inhibitAny_ > 0) --inhibitAny_;
        }
        // Comes after the countdown, so the certificate's own numbers are not reduced at once.
        // They can only tighten: with the counter at 3, a value of 1 takes effect and a value of 5
        // is ignored. Negative values stand for a field that is not there.
        if (auto* pc = getCertExtension<CPolicyConstraints>(cert, OIDRow::kPolicyConstraints)) {
            const int32_t r = pc->requireExplicitPolicy(), m = pc->inhibitPolicyMapping();
            if (r >= 0 && r <= explicitPolicy_) explicitPolicy_ = r;
            if (m >= 0 && m < policyMapping_) policyMapping_ = m;
        }
        if (auto* inhibit = getCertExtension<CInhibitAnyPolicy>(cert, OIDRow::kInhibitAnyPolicy))
            if (inhibit->skipCerts() < inhibitAny_) inhibitAny_ = inhibit->skipCerts();
        if (uint32_t bit = MayIssue(cert, next)) return bit;
        if (!selfIssued) {
            // Tested before counting down. If a certificate set the limit to 0, the next one that
            // is not self-issued and would itself issue fails here; the last certificate goes to
            // WrapUp and is not counted.
            if (maxPathLen_ <= 0) return Trouble::kExceededMaxPathLen;
            --maxPathLen_;
        }
        auto* bc = getCertExtension<CBasicConstraints>(cert);
        // Applied after this certificate has been counted, since its limit is for those below it.
        // A larger value than the current limit changes nothing.
        if (bc && bc->getPathLen() >= 0 && bc->getPathLen() < maxPathLen_)
            maxPathLen_ = bc->getPathLen();
        if (uint32_t bit = SignsCerts(cert)) return bit;
        return hasUnrecognizedCriticalExtension(cert) ? Trouble::kUnrecognizedCriticalExtension : 0;
    }

    // Basic constraints for issuing the next certificate: a CA for a public-key certificate
    // (unless the check is off), and for an attribute certificate a CA only when allowed.
    uint32_t MayIssue(const IBaseCert& cert, HxPKI::IChainLink& next) const {
        // Without the extension the certificate does not count as a CA. That fails for issuing a
        // public-key certificate while the check is on, and is what an issuer of attribute
        // certificates should look like.
        auto* bc = getCertExtension<CBasicConstraints>(cert);
        const bool ca = bc && bc->isCA();
        if (next.GetKind() == "PKC")
            return ProviderPrefs::GetChainBuilderCheckCABasicConstraints(*prefs_) && !ca
                       ? Trouble::kCertNotCA
                       : 0;
        return ca && !ProviderPrefs::GetChainBuilderAllowCAToIssueAC(*prefs_) ? Trouble::kCertNotCA
                                                                               : 0;
    }

    // A key usage, when the certificate has one, must allow certificate signing.
    static uint32_t SignsCerts(const IBaseCert& cert) {
        auto* ku = getCertExtension<CUsageBits>(cert);
        // A certificate without the extension is not restricted and passes.
        return ku && !ku->isSet(5) ? Trouble::kNotValidForUsage : 0;
    }

    // The subtree bases from begin to end, iterators the extension hands over.
    static SubtreeBases BasesBetween(CNameConstraints::Iterator* begin,
                                     CNameConstraints::Iterator* end) {
        HxUtil::CIterator<const CGeneralName> it(begin), last(end);
        SubtreeBases bases;
        for (; !(it == last); ++it)
            bases.push_back(*it);
        return bases;
    }

    // Permitted subtrees narrow, excluded subtrees add up.
    void AddNameConstraints(const CNameConstraints& nc) {
        SubtreeBases p = BasesBetween(nc.permittedBegin(), nc.permittedEnd());
        SubtreeBases e = BasesBetween(nc.excludedBegin(), nc.excludedEnd());
        // An empty list is no constraint. It must not create permitted_, as an empty permitted set
        // would differ from the unset one that allows every name.
        if (!p.empty()) {
            if (permitted_)
                permitted_->Intersect(p);
            else
                permitted_.emplace(p);
        }
        if (!e.empty()) {
            if (excluded_)
                excluded_->Add(e);
            else
                excluded_.emplace(e);
        }
    }

    // The first three count certificates that are not self-issued until their rule takes effect;
    // maxPathLen_ counts how many more of them may still issue. None of them goes up during the
    // walk.
    int32_t explicitPolicy_, inhibitAny_, policyMapping_, maxPathLen_;
    int32_t position_ = 0; // of the next certificate, the anchor 0
    // The key that must verify the next certificate, and below it the name that must appear there
    // as issuer. Prepare replaces both together.
    CPublicKey workingKey_;
    CCertName workingIssuer_;
    std::optional<PermittedSubtrees> permitted_;
    std::optional<ExcludedSubtrees> excluded_;
    ValidPolicyTree tree_;
    std::vector<COID> userSet_;
    std::unique_ptr<HxPKI::IPrefContext> prefs_;
    HxUtil::Logger& log_;
    HxUtil::CTime time_;
};

} // namespace

void ChainBuilder::ValidateChain(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                 LinkIterator first, LinkIterator end, HxPKI::ICertSource& trust,
                                 HxUtil::CCab& chainResults, const HxUtil::CTime& time) {
    HxUtil::Logger& log = HxPKI::PKILog(prefs);
    Indent callIndent(log);
    log.Printf(HxUtil::Logger::kInfo, "%s", "----ChainBuilder----");
    const uint32_t n = HxUtil::Distance(first, end);
    // An empty chain gets no trouble flags and no policy results.
    if (n == 0) return;

    // A single certificate has no path to walk, so only its dates and, if it is self-issued, its
    // own signature are checked. Policy results are not written.
    if (n == 1) {
        HxPKI::IChainLink& link = *first;
        const uint32_t flags = Guarded(link, [&] {
            std::unique_ptr<IBaseCert> cert(HxPKI::SPIUtils::GetLinkCertificate(link));
            log.Printf(HxUtil::Logger::kDetail, "Processing Certificate: %s",
                       describeForLog(*cert).c_str());
            HxPKI::SPIUtils::SetVerificationTime(link, time);
            // Both checks run: the dates' bit stays when the signature check fails or raises.
            if (Before(time, cert->getNotBefore()) || Before(cert->getNotAfter(), time))
                AddTroubleFlags(link.GetResults(), Trouble::kNotTimeValid);
            if (HxPKI::IsSelfIssued(*cert)) {
                CPublicKey key = cert->getPublicKey();
                if (!HxPKI::VerifyCertSignature(*cert, key)) return Trouble::kInvalidSignature;
            }
            return 0u;
        });
        // Written only when there is trouble, so a missing entry means that none was found;
        // GetTroubleFlags reads it as 0.
        if (flags) chainResults.PutInt("TroubleFlags", static_cast<int32_t>(flags));
        log.Printf(HxUtil::Logger::kInfo, "%s", "Finished validating a chain of 1");
        return;
    }

    const PolicyInputs inputs = ReadPolicyInputs(context, prefs, trust, first, end);
    std::unique_ptr<IBaseCert> anchor(HxPKI::SPIUtils::GetLinkCertificate(*first));
    // The anchor is decoded once more here, since the walk needs its key and name before Process
    // sees the first link.
    PathWalk walk(n, inputs, *anchor, prefs, log, time);
    uint32_t stopFlags = 0, k = 0;
    // Ends after the first link with trouble; the links behind it are not processed and get no
    // flags from this call.
    for (LinkIterator it = first; !(it == end) && !stopFlags; ++it, ++k) {
        LinkIterator next = it;
        ++next;
        stopFlags = Guarded(*it, [&] {
            // For the last link next equals end. Process must not dereference it there, which is
            // why last is passed along and tested first.
            return walk.Process(*it, next, k == 0, k + 1 == n, first, end, chainResults);
        });
    }
    if (stopFlags) chainResults.PutInt("TroubleFlags", static_cast<int32_t>(stopFlags));
    log.Printf(HxUtil::Logger::kInfo, "Finished Chain Validation.  TroubleFlags: %X", stopFlags);
}

} // namespace HxCrypt
