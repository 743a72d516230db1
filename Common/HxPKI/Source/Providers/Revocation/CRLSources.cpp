// The search for the CRLs of one certificate: its distribution points, tried against the CRLs
// carried with the signature, then the cache, then (with "GoOnline") the network.  Failures
// go to the error list and the search goes on; only the user's cancel passes.
#include "CRLCheck.h"
#include "RevocationCommon.h"
#include "RevocationLog.h"

#include <HxPKI/CertSources.h>
#include <HxPKI/Library.h>
#include <HxPKI/ServerNotice.h>
#include <HxPKI/URL.h>

#include <HxPKI/Providers/ProviderPrefs.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/CRLs/CRLExtensions.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Encoding.h>

#include <cstring>

namespace HxCrypt {

using namespace revocation;
using HxPKI::SayServerFailure;
using HxPKI::WhyNotDecodable;

namespace {

// Passed as the file name in the errors raised here, next to __LINE__.
constexpr const char* kFile = "CRLEnumerator";

// A DistributionPoint whose distributionPoint is the full name given.
std::unique_ptr<CrlDP> PointOf(const std::vector<CGeneralName>& names) {
    // The point is built as DER and decoded again through CrlDP's constructor, so a made-up point
    // is read by the same code as one taken from a certificate.
    BER::CSequenceEncoder seq;
    BER::newSequenceEncoder(seq);
    for (const CGeneralName& g : names)
        BER::addToConstructed(seq, g.encode());
    // The inner implicit [0] replaces the SEQUENCE tag of the names and selects fullName. The
    // outer [0] has to be explicit because DistributionPointName is a CHOICE, which has no tag of
    // its own to replace. The result is SEQUENCE { [0] { [0] { names } } }.
    BER::CEncoderRef full;
    BER::flattenEncoder(full, seq);
    const BER::CEncoderRef point =
        BER::newFlatSequence({BER::newExplicitTagger(BER::newImplicitTagger(full, 0), 0)});
    return std::make_unique<CrlDP>(BER::encodeToBlob(point));
}

// The directoryNames of an alternative-name extension.
template <class Names>
void DirectoryNamesOf(IExtensions& exts, uint32_t row, std::vector<CGeneralName>& out,
                      bool& found) {
    // found says that the extension is there, not that it gave a name: one that holds just an
    // e-mail address sets found and adds nothing to out. MakeIssuerDP decides on its fallback by
    // this.
    Names* names = getExtensionValue<Names>(exts, row);
    found = names != nullptr;
    if (!names) return;
    for (const CGeneralName* g : *names)
        if (g->type() == CGeneralName::kDirectoryName) out.push_back(*g);
}

// Takes the blocks that ParsePEM finds and keeps the CRLs. Blocks with another label, such as
// certificates in the same file, are dropped without an error.
struct PEMBlocks : HxUtil::CBase, HxUtil::IOutputIterator<const HxUtil::PEMThingy> {
    explicit PEMBlocks(std::vector<CRL>& out) : out(&out) {}
    HxUtil::IOutputIterator<const HxUtil::PEMThingy>* Clone() const override {
        return new PEMBlocks(*this);
    }
    void Put(const HxUtil::PEMThingy& block) override {
        if (block.label == "X509 CRL") out->emplace_back(block.data);
    }
    // A pointer, so that a clone writes to the same vector as the object it was copied from. The
    // vector must outlive both.
    std::vector<CRL>* out;
};

// The marker may stand anywhere, since PEM text can have other lines before the first block. A
// body shorter than the marker's 10 characters never enters the loop and gives false.
bool HasPEMArmour(const HxUtil::IConstMem& body) {
    const char* marker = "-----BEGIN";
    const size_t n = std::strlen(marker);
    for (uint32_t i = 0; i + n <= body.Size(); ++i)
        if (std::memcmp(body.Data() + i, marker, n) == 0) return true;
    return false;
}

// The CRLs of one downloaded body: PEM blocks labelled "X509 CRL", the CRLs of a CMS
// signedData, or the body itself.
void SplitBody(const HxUtil::CMemBlob& body, std::vector<CRL>& out) {
    // Once armour is seen the body is not tried as DER. Armoured text without an "X509 CRL" block
    // therefore adds nothing to out, and CRLsOf reports an answer without a CRL if no other body
    // has one.
    if (HasPEMArmour(body)) {
        PEMBlocks blocks(out);
        HxUtil::ParsePEM(body, blocks);
        return;
    }
    // This decoder just peeks at the start. A ContentInfo is a SEQUENCE that begins with an OID,
    // while a CRL is a SEQUENCE that begins with another SEQUENCE, so a plain CRL falls through to
    // the last line. The signedData itself is decoded afresh from the whole body.
    BER::CDecoder d(body);
    if (d.currentRecord().tagClass == BER::kUniversal &&
        d.currentRecord().number == BER::kTagSequence) {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        if (d.hasMore() && d.currentRecord().number == BER::kTagOID &&
            d.readOID().is(OIDRow::kSignedData)) {
            const CMSSignedData signedData = CMSSignedData::fromContentInfo(body);
            for (auto it = signedData.getCRLsBegin(); !(it == signedData.getCRLsEnd()); ++it)
                out.emplace_back(*it);
            return;
        }
    }
    // Nothing is checked here: an error page or a ContentInfo of another type also ends up as a
    // CRL object. CRLsOf finds that out when it reads the fields.
    out.emplace_back(body);
}

// Collects what a transport delivers, one entry for each Put, so that decoding starts after Send
// has returned.
struct Bodies : HxUtil::CBase, HxPKI::ITransport::Output {
    HxPKI::ITransport::Output* Clone() const override { return new Bodies(*this); }
    void Put(const HxUtil::CMemBlob& body) override { list.push_back(body); }
    std::vector<HxUtil::CMemBlob> list;
};

} // namespace

// Makes a DN fit for the path of an ldap URL. Characters with a meaning of their own in a URL,
// such as '/', '?', '#' and '%', are missing from the list and so get encoded, while ',', '=' and
// '+' stay readable. "CN=A B" becomes "CN=A%20B", and the backslash of an escaped DN becomes
// "%5C".
std::string PercentEncodeDN(const std::string& dn) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The byte has to be unsigned: isalnum is undefined for negative values, and the shift below
    // must give an index from 0 to 15. Byte 0xC3 gives 12 and 3, hence "%C3".
    for (unsigned char c : dn) {
        if (std::isalnum(c) || std::strchr("-._~=,+;:@!$&'()*", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// --- shared helpers ---

void ErrorList::Add(const HxUtil::CErr& error) {
    // Cloning keeps the dynamic type, so a CRLExceptionImpl stays one in the list instead of being
    // cut down to a CErr. The clone belongs to this method: it goes into the list, or is deleted
    // when it is not a CErr and a plain copy is stored in its place.
    HxUtil::ChainedException* copy = error.Clone();
    if (auto* err = dynamic_cast<HxUtil::CErr*>(copy)) {
        errors_.emplace_back(err);
        return;
    }
    delete copy;
    errors_.push_back(std::make_unique<HxUtil::CErr>(error));
}

bool IsUserCancel(const HxUtil::ChainedException& error) {
    return HxPKI::IsCancel(error);
}

// Call this only from inside a catch block: the bare throw raises the current exception again to
// sort it by type, and without one the program would terminate. A cancel leaves as the exception
// it was; the rest ends in the list and the caller goes on. file and line are used just for
// exceptions that are not a CErr.
void AddHandledError(ErrorList& errors, const char* file, int32_t line) {
    try {
        // CErr is caught ahead of its base ChainedException; in the other order its details would
        // be replaced by a bare file and line.
        throw;
    } catch (const HxUtil::CErr& e) {
        if (IsUserCancel(e)) throw;
        errors.Add(e);
    } catch (const HxUtil::ChainedException& e) {
        if (IsUserCancel(e)) throw;
        errors.Add(HxUtil::CErr(file, line));
    } catch (int) {
        throw; // a verification's cancel
    } catch (...) {
        errors.Add(HxUtil::CErr(file, line));
    }
}

// Builds the string form that LDAP uses, where the last RDN comes first. Attributes C=DE, O=Test,
// CN=A give "CN=A,O=Test,C=DE". The result is not yet fit for a URL; FindByDN passes it through
// PercentEncodeDN.
std::string LDAPDistinguishedName(const CCertName& name) {
    // RDNs in the name's order, each a list of "type=value".
    std::vector<std::vector<std::string>> rdns;
    for (const auto& a : name.impl().attributes()) {
        // An attribute that continues an RDN joins the one before it, which later yields
        // "CN=A+OU=B". The test for an empty list keeps back() valid if the very first attribute
        // claims to be a continuation.
        if (!a->continuesRDN() || rdns.empty()) rdns.emplace_back();
        std::string value = HxUtil::ToString(a->getText()).c_str();
        std::string escaped;
        for (size_t i = 0; i < value.size(); ++i) {
            const char c = value[i];
            // A space counts as special at either end of the value and '#' just at its start;
            // inside the value both stay as they are. The value "#1, x" becomes "\#1\, x".
            const bool edge =
                (i == 0 && (c == ' ' || c == '#')) || (i + 1 == value.size() && c == ' ');
            if (edge || std::strchr(",+\"\\<>;=", c)) escaped += '\\';
            escaped += c;
        }
        rdns.back().push_back(HxUtil::ToString(attributeShortName(a->getType())).c_str() +
                              std::string("=") + escaped);
    }
    std::string out;
    // The order of the RDNs is turned round, but the attributes within one RDN keep theirs.
    for (auto rdn = rdns.rbegin(); rdn != rdns.rend(); ++rdn) {
        if (!out.empty()) out += ",";
        for (size_t i = 0; i < rdn->size(); ++i)
            out += (i ? "+" : "") + (*rdn)[i];
    }
    return out;
}

// --- the sources ---

bool CRLEnumerator::DPEnumerator::NextDP() {
    if (firstCall_) {
        firstCall_ = false;
        // The position is taken at the first call and not in the constructor, because the lists
        // for the cache and the network are still empty then. They fill up while the source before
        // them runs, and are complete once that source is used up.
        position_ = points_.begin();
        if (position_ == points_.end()) return false;
    } else {
        if (position_ == points_.end()) return false;
        OnDPExhausted(**position_);
        ++position_;
        if (position_ == points_.end()) return false;
    }
    targets_.clear();
    BuildTargets(**position_);
    // CRLs left over from the previous point must go, or NextCRL would offer them under the new
    // one.
    found_.clear();
    return true;
}

// Turns a point into the places to look: its full names first, then the names made from crlIssuer.
// Other kinds of name are passed over. A point with none of these gives no target, and NextCRL
// then returns false at once.
void CRLEnumerator::DPEnumerator::BuildTargets(const CrlDP& point) {
    const DistributionPointName* name = point.distributionPoint();
    if (name) {
        for (const CGeneralName* g : name->fullName()) {
            if (g->type() == CGeneralName::kDirectoryName)
                targets_.push_back(Target{std::nullopt, g->getDirectoryName()});
            else if (g->type() == CGeneralName::kURI)
                targets_.push_back(Target{Str(HxUtil::ToString(g->getURI())), std::nullopt});
        }
    }
    // A relative name is a single RDN to be added to the name of the CRL's issuer. With relative
    // name CN=CRL1 and crlIssuer O=Test, the target is the name O=Test, CN=CRL1.
    const CCertName* relative = name ? name->relativeName() : nullptr;
    bool usedRelative = false;
    for (const CGeneralName* g : point.crlIssuer()) {
        if (g->type() != CGeneralName::kDirectoryName) continue;
        CCertName dn = g->getDirectoryName();
        if (relative) {
            dn = AppendRDN(dn, *relative);
            usedRelative = true;
        }
        targets_.push_back(Target{std::nullopt, dn});
    }
    // Without a directoryName in crlIssuer the certificate's issuer is taken to be the CRL's
    // issuer, so the relative name is added to that one.
    if (relative && !usedRelative)
        targets_.push_back(Target{std::nullopt, AppendRDN(owner_.cert_->getIssuer(), *relative)});
}

bool CRLEnumerator::DPEnumerator::NextCRL() {
    // The CRL in front is the one CurrentCRL has been showing, so it is dropped before the next
    // one is looked at.
    if (!found_.empty()) {
        found_.pop_front();
        return !found_.empty();
    }
    // Targets are fetched one at a time and just until one gives an acceptable CRL, so a download
    // is not started while an earlier target still has something to offer.
    while (found_.empty() && !targets_.empty()) {
        const Target target = targets_.front();
        // Removed before the fetch, so a target that fails is not tried a second time for this
        // point.
        targets_.pop_front();
        Fetch(target);
    }
    return !found_.empty();
}

void CRLEnumerator::DPEnumerator::Fetch(const Target& target) {
    // Results are gathered apart from found_: if the lookup throws, none of its partial results
    // are offered. Each CRL must then pass AcceptCRL.
    Found fetched;
    try {
        if (target.uri)
            FindByURI(*target.uri, fetched);
        else
            FindByDN(*target.dn, fetched);
        for (const CRLEx& crl : fetched)
            if (AcceptCRL(crl)) found_.push_back(crl);
    } catch (...) {
        AddHandledError(owner_.errors_, kFile, __LINE__);
    }
}

// Sorts out CRLs that cannot serve for this certificate and reports the reason for each. It looks
// at dates and at the delta mark, not at the signature or at whether the certificate is listed.
bool CRLEnumerator::DPEnumerator::AcceptCRL(const CRLEx& crl) {
    try {
        HxUtil::CTime thisUpdate, nextUpdate;
        crl.getThisUpdate(thisUpdate);
        const bool hasNext = crl.getNextUpdate(nextUpdate);
        if (!ProviderPrefs::GetCRLIgnoreValidityDates(owner_.prefs_)) {
            const IBaseCert& cert = *owner_.cert_;
            // The CRL's period must touch the certificate's. For a certificate valid from day 100
            // to day 465, a CRL issued on day 470 is refused, and so is one whose nextUpdate is
            // day 99. Equal times pass, and a CRL without nextUpdate is held to its thisUpdate
            // alone.
            if (cert.getNotAfter() < thisUpdate || (hasNext && nextUpdate < cert.getNotBefore())) {
                ReportError(CRLExceptionImpl(&crl, CRLExceptionImpl::kDates, kFile, __LINE__));
                return false;
            }
            // Overlap is not enough: with the same certificate, a CRL for days 460 to 490 passes
            // the test above but is refused here when the reference time is day 495.
            if (hasNext && nextUpdate < owner_.referenceTime_) {
                CRLExceptionImpl error(&crl, CRLExceptionImpl::kDates, kFile, __LINE__);
                error.SetRule("the CRL is not valid at the time (its nextUpdate has passed)");
                ReportError(error);
                return false;
            }
        }
        IExtensions& exts = crl.getExtensions();
        // A delta CRL lists just the changes since a base CRL, so a certificate missing from it
        // could still be revoked.
        if (!(exts.find(COID(OIDRow::kDeltaCRLIndicator)) == exts.mutableEnd())) {
            ReportError(CRLExceptionImpl(&crl, CRLExceptionImpl::kDelta, kFile, __LINE__));
            return false;
        }
        return true;
    } catch (...) {
        // A cancel is thrown on from here; after any other failure the method goes on to return
        // false.
        ReportUnreadable(__LINE__);
    }
    return false;
}

// Must be called while an exception is being handled, as it throws that exception again to learn
// its type. A CErr is kept as the cause of the reported error; other exceptions carry nothing over
// except the line.
void CRLEnumerator::DPEnumerator::ReportUnreadable(int line) {
    try {
        throw;
    } catch (const HxUtil::CErr& e) {
        if (IsUserCancel(e)) throw;
        CRLExceptionImpl error(nullptr, CRLExceptionImpl::kOther, kFile, line);
        error.SetCause(e);
        ReportError(error);
    } catch (int) {
        throw;
    } catch (...) {
        ReportError(CRLExceptionImpl(nullptr, CRLExceptionImpl::kOther, kFile, line));
    }
}

// The first source: CRLs that came with the signature. They are decoded once, in the constructor,
// and each target is then compared with the whole list.
class CRLEnumerator::EvidenceEnumerator : public DPEnumerator {
public:
    EvidenceEnumerator(CRLEnumerator& owner, Points& points) : DPEnumerator(owner, points) {
        if (!owner.evidence_.KnownKey("CRL")) return;
        HxUtil::CCab list = owner.evidence_.GetCab("CRL");
        // An entry that cannot be read is reported and passed over; the others still count.
        for (int i = 0; list.KnownKey(i); ++i) {
            try {
                CRL crl(list.GetBinary(i));
                HxUtil::CTime next;
                // A CRL without a nextUpdate is left out without a report.
                if (crl.getNextUpdate(next)) crls_.push_back(crl);
            } catch (...) {
                ReportUnreadable(__LINE__);
            }
        }
    }

protected:
    void FindByDN(const CCertName& dn, Found& out) override {
        GetRevocationLog().Printf(HxUtil::Logger::kDetail, "%s",
                                  "CRLEnumerator: Looking for matching DN in evidence");
        const CGeneralName wanted(dn);
        for (const CRL& crl : crls_) {
            try {
                // The second argument tells where a CRL came from: 1 for evidence, 2 for the
                // cache, 3 for a download. If the comparison itself fails, just this CRL is passed
                // over, and nothing is reported.
                if (Matches(crl, wanted, &dn)) out.emplace_back(crl, 1);
            } catch (const HxUtil::ChainedException& e) {
                if (IsUserCancel(e)) throw;
            }
        }
    }
    void FindByURI(const std::string& uri, Found& out) override {
        GetRevocationLog().Printf(HxUtil::Logger::kDetail,
                                  "CRLEnumerator: looking for matching URI in evidence: %s",
                                  uri.c_str());
        CGeneralName wanted;
        wanted.setURI(HxUtil::CText(uri.c_str()));
        for (const CRL& crl : crls_) {
            try {
                if (Matches(crl, wanted, nullptr)) out.emplace_back(crl, 1);
            } catch (const HxUtil::ChainedException& e) {
                if (IsUserCancel(e)) throw;
            }
        }
    }
    void OnDPExhausted(const CrlDP& point) override {
        // Each finished point is copied to the cache's list, whether or not evidence had a CRL for
        // it.
        owner_.cachePoints_.push_back(std::make_unique<CrlDP>(point));
    }

private:
    // By the issuing distribution point's names; for a DN also by its relative name and by
    // the CRL's issuer.
    static bool Matches(const CRL& crl, const CGeneralName& wanted, const CCertName* dn) {
        // A CRL without this extension cannot match a URI. It can still be found by its issuer's
        // name, which the point from MakeIssuerDP supplies for every certificate.
        auto* idp = getExtensionValue<IssuingDistributionPoint>(crl.getExtensions());
        if (idp && idp->distributionPoint) {
            for (const CGeneralName* g : idp->distributionPoint->fullName())
                if (nameMatchesGeneralName(*g, wanted)) return true;
            if (dn && idp->distributionPoint->relativeName() &&
                AppendRDN(crl.getIssuer(), *idp->distributionPoint->relativeName()) == *dn)
                return true;
        }
        return dn && crl.getIssuer() == *dn;
    }
    std::vector<CRL> crls_;
};

class CRLEnumerator::CacheEnumerator : public DPEnumerator {
public:
    using DPEnumerator::DPEnumerator;

protected:
    struct Sink : HxUtil::CBase, HxUtil::IOutputIterator<const CRLEx> {
        explicit Sink(Found& out) : out(&out) {}
        HxUtil::IOutputIterator<const CRLEx>* Clone() const override { return new Sink(*this); }
        void Put(const CRLEx& crl) override { out->push_back(crl); }
        // Points to the caller's container, so that clones of the sink add to the same one.
        Found* out;
    };
    void FindByDN(const CCertName& dn, Found& out) override {
        GetRevocationLog().Printf(HxUtil::Logger::kDetail, "%s",
                                  "CRLEnumerator: looking for matching DN in cache.");
        CRLExSinkAdapter adapter(Sink(out), 2);
        owner_.cache_.FindByDN(owner_.prefs_, dn, adapter);
    }
    void FindByURI(const std::string& uri, Found& out) override {
        GetRevocationLog().Printf(HxUtil::Logger::kDetail,
                                  "CRLEnumerator: looking for matching URI in cache: %s",
                                  uri.c_str());
        CRLExSinkAdapter adapter(Sink(out), 2);
        owner_.cache_.FindByURI(owner_.prefs_, HxUtil::CText(uri.c_str()), adapter);
    }
    void OnDPExhausted(const CrlDP& point) override {
        // The list is filled even when going online is switched off; no source reads it in that
        // case.
        owner_.onlinePoints_.push_back(std::make_unique<CrlDP>(point));
    }
};

class CRLEnumerator::OnlineEnumerator : public DPEnumerator {
public:
    using DPEnumerator::DPEnumerator;

protected:
    void FindByURI(const std::string& uri, Found& out) override {
        const HxUtil::CText location(uri.c_str());
        try {
            HxPKI::URL url(uri.c_str());
            GetRevocationLog().Printf(HxUtil::Logger::kDetail,
                                      "CRLEnumerator: trying to go online by URI %s", uri.c_str());
            // The scheme of the URL chooses the transport. A scheme without one is reported as an
            // error for this location, and the search moves on to the next target.
            std::unique_ptr<HxPKI::ITransport> transport(
                HxPKI::CreateTransport(url.GetScheme().c_str(), "CRL"));
            if (!transport) {
                ReportError(CRLDownloadExceptionImpl(location, CRLDownloadExceptionImpl::kNoTransport,
                                                     kFile, __LINE__));
                return;
            }
            GetRevocationLog().Printf(HxUtil::Logger::kInfo, "Downloading CRL from URL %s",
                                      uri.c_str());
            Bodies bodies;
            transport->Send(owner_.context_, url, HxUtil::CMemBlob(), bodies, 0);
            const std::vector<CRL> crls = CRLsOf(url, bodies);
            for (const CRL& crl : crls) {
                // Offered before it is stored, so a failure of the cache does not lose this CRL:
                // Failed reports the error and out keeps what it has. CRLs without a nextUpdate
                // are offered but not stored.
                out.emplace_back(crl, 3);
                HxUtil::CTime next;
                if (crl.getNextUpdate(next)) owner_.cache_.StoreByURI(owner_.prefs_, location, crl);
            }
        } catch (...) {
            Failed(location, nullptr);
        }
    }
    void FindByDN(const CCertName& dn, Found& out) override {
        try {
            GetRevocationLog().Printf(HxUtil::Logger::kDetail, "%s",
                                      "CRLEnumerator: trying to go online by DN.");
            std::unique_ptr<HxPKI::ITransport> transport(HxPKI::CreateTransport("ldap", "CRL"));
            if (!transport) {
                ReportError(CRLDownloadExceptionImpl(dn, CRLDownloadExceptionImpl::kNoTransport, kFile,
                                                     __LINE__));
                return;
            }
            // A DN does not say which server to ask, so the one from the preferences is used.
            // Having none is a matter of settings and not a failure: it is logged, and no error is
            // added.
            const std::string server = Str(ProviderPrefs::GetCRLLDAP(owner_.prefs_));
            if (server.empty()) {
                GetRevocationLog().Printf(HxUtil::Logger::kInfo, "%s",
                                          "No LDAP server is specified in the preferences");
                return;
            }
            // The order matters: the DN's own escaping comes first and the URL's encoding goes
            // over it, so the server gets the escaped DN back after decoding the URL.
            const std::string text =
                "ldap://" + server + "/" + PercentEncodeDN(LDAPDistinguishedName(dn));
            HxPKI::URL url(text.c_str());
            GetRevocationLog().Printf(HxUtil::Logger::kInfo, "Downloading CRL from %s",
                                      text.c_str());
            Bodies bodies;
            transport->Send(owner_.context_, url, HxUtil::CMemBlob(), bodies, 0);
            for (const CRL& crl : CRLsOf(url, bodies)) {
                out.emplace_back(crl, 3);
                HxUtil::CTime next;
                if (crl.getNextUpdate(next)) owner_.cache_.StoreByDN(owner_.prefs_, dn, crl);
            }
        } catch (const CRLDownloadExceptionImpl& e) {
            ReportError(e);
        } catch (...) {
            Failed(HxUtil::CText(), &dn);
        }
    }
    // The last source: nothing is handed on, the search only says it is over.
    void OnDPExhausted(const CrlDP&) override {
        GetRevocationLog().Printf(HxUtil::Logger::kInfo, "%s",
                                  "Online CRL enumerator: giving up.");
    }

private:
    // The CRLs of a location's answer, each read far enough to be known a CRL.  An answer
    // that holds none, or anything that is not a CRL, is no revocation information: the
    // user reads why, and the fetch fails.
    std::vector<CRL> CRLsOf(const HxPKI::URL& url, const Bodies& bodies) {
        const std::string server = Str(url.GetDisplayText());
        std::vector<CRL> crls;
        for (const HxUtil::CMemBlob& body : bodies.list) {
            try {
                std::vector<CRL> found;
                SplitBody(body, found);
                HxUtil::CTime t;
                // The values are thrown away; the calls are made because they force the fields to
                // be decoded, which is where a body that is not a CRL shows itself.
                for (const CRL& crl : found) {
                    crl.getIssuer();
                    crl.getThisUpdate(t);
                    crl.getNextUpdate(t);
                }
                // Reached when every CRL of the body could be read. One unreadable body makes the
                // whole answer fail, as the exception also discards the CRLs of the bodies before
                // it.
                crls.insert(crls.end(), found.begin(), found.end());
            } catch (const HxUtil::ChainedException& e) {
                if (IsUserCancel(e)) throw;
                SayServerFailure("CRL", server, HxPKI::ProtocolOf(server),
                                 WhyNotDecodable(body, "CRL"));
                throw;
            }
        }
        if (crls.empty()) {
            SayServerFailure("CRL", server, HxPKI::ProtocolOf(server),
                             "the answer holds no CRL");
            throw HxUtil::CErr(kFile, __LINE__);
        }
        return crls;
    }

    // Called while a failure is handled: a cancel passes, anything else becomes code 2.
    void Failed(const HxUtil::CText& uri, const CCertName* dn) {
        // The error names the DN if there is one and the URI otherwise, so FindByDN can pass an
        // empty text for uri.
        auto error = [&] {
            return dn ? CRLDownloadExceptionImpl(*dn, CRLDownloadExceptionImpl::kFailed, kFile,
                                                 __LINE__)
                      : CRLDownloadExceptionImpl(uri, CRLDownloadExceptionImpl::kFailed, kFile,
                                                 __LINE__);
        };
        try {
            throw;
        } catch (const HxUtil::CErr& e) {
            if (IsUserCancel(e)) throw;
            CRLDownloadExceptionImpl wrapped = error();
            wrapped.SetCause(e);
            ReportError(wrapped);
        } catch (int) {
            throw;
        } catch (...) {
            ReportError(error());
        }
    }
};

// --- the search ---

std::unique_ptr<CrlDP> CRLEnumerator::MakeURLDP(const std::string& url) {
    CGeneralName g;
    g.setURI(HxUtil::CText(url.c_str()));
    return PointOf({g});
}

// The point used when the certificate's own do not help: the issuer's name plus its alternative
// directory names. Those come from the certificate's issuerAltName, or from the issuer's
// subjectAltName if the certificate lacks that extension.
std::unique_ptr<CrlDP> CRLEnumerator::MakeIssuerDP(const IBaseCert& cert, const CCert& issuer) {
    std::vector<CGeneralName> names{CGeneralName(cert.getIssuer())};
    bool found = false;
    DirectoryNamesOf<CIssuerAltName>(cert.getExtensions(), OIDRow::kIssuerAltName, names, found);
    if (!found)
        DirectoryNamesOf<CSubjectAltName>(issuer.getExtensions(), OIDRow::kSubjectAltName, names,
                                          found);
    return PointOf(names);
}

CRLEnumerator::CRLEnumerator(const IBaseCert& cert, const CCert& issuer, ICRLCache& cache,
                             HxUtil::CCab& evidence, HxPKI::IPrefContext& prefs,
                             HxPKI::Context& context, const HxUtil::CTime& validationTime,
                             const HxUtil::CTime& referenceTime, ErrorList& errors)
    : cert_(cert.clone()), validationTime_(validationTime), referenceTime_(referenceTime),
      cache_(cache), evidence_(evidence), prefs_(prefs), context_(context), errors_(errors) {
    // The order of the pushes is the order of the search within each source: the configured URL,
    // the points of the certificate, then the issuer's name.
    const std::string url = Str(ProviderPrefs::GetCRLURLDPURL(prefs));
    if (ProviderPrefs::GetCRLURLDPAlwaysConsult(prefs) && !url.empty())
        evidencePoints_.push_back(MakeURLDP(url));
    auto* points =
        getExtensionValue<CrlDPExtension>(cert.getExtensions(), OIDRow::kCRLDistributionPoints);
    if (points)
        for (const CrlDP* p : *points)
            evidencePoints_.push_back(std::make_unique<CrlDP>(*p));
    evidencePoints_.push_back(MakeIssuerDP(cert, issuer));

    // Sources are tried in this order, and each hands its points to the list that the next one
    // reads. The evidence source already uses evidence_ while it is being constructed and may
    // report errors, so the members must be set up before this line.
    sources_.push_back(std::make_unique<EvidenceEnumerator>(*this, evidencePoints_));
    sources_.push_back(std::make_unique<CacheEnumerator>(*this, cachePoints_));
    if (ProviderPrefs::GetCRLGoOnline(prefs))
        sources_.push_back(std::make_unique<OnlineEnumerator>(*this, onlinePoints_));
    locationsKnown = points != nullptr || !ProviderPrefs::GetCRLLDAP(prefs).empty();
}

CRLEnumerator::~CRLEnumerator() = default;

// A source is dropped once it has been through its points. False means that all sources are used
// up, after which CurrentDP and CurrentCRL must not be called, as there is no front source left.
bool CRLEnumerator::NextDP() {
    while (!sources_.empty()) {
        if (sources_.front()->NextDP()) return true;
        sources_.pop_front();
    }
    return false;
}

const CrlDP& CRLEnumerator::CurrentDP() const {
    return sources_.front()->CurrentDP();
}

bool CRLEnumerator::NextCRL() {
    if (sources_.empty()) return false;
    while (sources_.front()->NextCRL()) {
        // The key is a hash of the encoded CRL, and offered_ is kept across points and sources. A
        // CRL that lies in the evidence and in the cache is thus offered once, from the evidence.
        const std::string key = SHA1Key(HxCrypt::EncodeToBlob(sources_.front()->CurrentCRL()));
        if (offered_.insert(key).second) return true;
    }
    return false;
}

const CRLEx& CRLEnumerator::CurrentCRL() const {
    return sources_.front()->CurrentCRL();
}

// Lets a CRL be offered again if a later point or source turns it up. The key has to be made in
// the same way as in NextCRL, or nothing would be erased.
void CRLEnumerator::ForgetCRL(const CRL& crl) {
    offered_.erase(SHA1Key(HxCrypt::EncodeToBlob(crl)));
}

} // namespace HxCrypt
