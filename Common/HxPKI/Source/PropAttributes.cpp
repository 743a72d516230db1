// Signature property records, the attribute dispatch to property providers, and cancel
// detection.
#include <HxPKI/Context.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/Sessions.h>

#include "Internal.h"
#include "TimeRecord.h"
#include "Owned.h"

#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <cctype>

namespace HxPKI {

using HxUtil::CCab;

namespace {
constexpr const char* kFile = "PropProviderUtils";
constexpr const char* kID = "ID";
constexpr const char* kValue = "Value";
constexpr const char* kStatus = "Status";
constexpr const char* kVerifierPresent = "VerifierPresent";
constexpr const char* kErrors = "Errors";
constexpr const char* kTime = "Time";

// A copy of the error with its own dynamic type; null when it is not an HxUtil::CErr.
HxUtil::CErr* CloneErr(const HxUtil::ChainedException& error) {
    // An error of another type is turned away before it is cloned, so nothing has to be freed on
    // this path.
    if (!dynamic_cast<const HxUtil::CErr*>(&error)) return nullptr;
    HxUtil::ChainedException* copy = error.Clone();
    if (auto* err = dynamic_cast<HxUtil::CErr*>(copy)) return err;
    // Clone is virtual and may answer something that is not a CErr. The caller then gets null and
    // never sees the copy, so it has to be deleted here.
    delete copy;
    return nullptr;
}
} // namespace

// --- records ---

CPropAttributes::CPropAttributes() : sessions_(new ClonedList<ISigPropVerSession>()) {}

// Each object deletes its own list in the destructor, so a copy needs a list of its own; with a
// shared pointer the second destructor would delete it again.
CPropAttributes::CPropAttributes(const CPropAttributes& other)
    : HxUtil::CBase(), IPropAttributes(), cab_(other.cab_),
      sessions_(new ClonedList<ISigPropVerSession>(*other.sessions_)) {}

CPropAttributes::~CPropAttributes() {
    delete sessions_;
}

// Throws kErrWrongClass before anything has moved when the other object is of another class.
// Otherwise only the holders and the list pointers change places, so each list still has exactly
// one owner.
void CPropAttributes::Swap(IPropAttributes& other) {
    auto* same = dynamic_cast<CPropAttributes*>(&other);
    if (!same) Throw(kErrWrongClass, kFile, __LINE__);
    std::swap(cab_.Holder(), same->cab_.Holder());
    std::swap(sessions_, same->sessions_);
}

HxUtil::CIterator<ISigPropVerSession> CPropAttributes::GetVerSessions() const {
    return sessions_->Begin();
}
HxUtil::CIterator<ISigPropVerSession> CPropAttributes::GetVerSessionsEnd() const {
    return sessions_->End();
}
void CPropAttributes::AddVerSession(ISigPropVerSession* session) {
    sessions_->Add(session);
}

void CPropAttributes::SetID(CCab& cab, const HxUtil::IConstText& id) {
    cab.PutText(kID, id);
}
// The ID may be stored as a string or as a text, and both come back as a text. A record without an
// ID gives an empty text, not an error.
HxUtil::CText CPropAttributes::GetID(const CCab& cab) {
    if (!cab.KnownKey(kID)) return HxUtil::CText();
    if (cab.GetType(kID) == CCab::kString) return HxUtil::CText(cab.GetString(kID));
    return cab.GetText(kID);
}
void CPropAttributes::SetValue(CCab& cab, const HxUtil::IConstMem& value) {
    cab.PutBinary(kValue, value);
}
void CPropAttributes::SetStatus(CCab& cab, int32_t status) {
    cab.PutInt(kStatus, status);
}
// A record without a status counts as kStatusUnknown, the same value that createAttribute and
// checkAttribute start from.
int32_t CPropAttributes::GetStatus(const CCab& cab) {
    return cab.KnownKey(kStatus) ? cab.GetInt(kStatus) : kStatusUnknown;
}
void CPropAttributes::SetVerifierPresent(CCab& cab, bool present) {
    cab.PutBool(kVerifierPresent, present);
}
// Creates the error list on first use. An entry of another type under this key is replaced by an
// empty cabinet, so the caller can add to the result without checking.
CCab CPropAttributes::GetErrors(CCab& cab) {
    if (!cab.KnownKey(kErrors) || cab.GetType(kErrors) != CCab::kCab) cab.PutCab(kErrors, CCab());
    return cab.GetCab(kErrors);
}
void CPropAttributes::AddError(CCab& cab, const HxUtil::ChainedException& error) {
    CCab errors = GetErrors(cab);
    // The number of entries serves as the next key: with errors 0 and 1 present the new one goes
    // under 2. This keeps the order of arrival and holds as long as entries are not removed from
    // the middle.
    const HxUtil::CCabKey key(static_cast<unsigned long>(errors.NumKeys()));
    // The entry takes over the clone and deletes it later. For an error that is not a CErr the
    // clone is null, so the entry still counts as an error but carries no details.
    errors.PutCustom(key, new CErrCabEntry(CloneErr(error)));
}

// --- error entries ---

CErrCabEntry::~CErrCabEntry() {
    delete error_;
}
HxUtil::ICustomCabEntry* CErrCabEntry::Clone() const {
    HxUtil::CErr* copy = error_ ? CloneErr(*error_) : nullptr;
    // The copy has no owner until the new entry exists, so it is freed here if creating the entry
    // throws.
    try {
        return new CErrCabEntry(copy);
    } catch (...) {
        delete copy;
        throw;
    }
}
// Hands the error over to the caller. The member becomes null, so the destructor has nothing left
// to delete.
void* CErrCabEntry::Release() {
    return std::exchange(error_, nullptr);
}

// --- cancel ---

CancelException::CancelException(const char* file, int32_t line) noexcept
    : HxUtil::SimpleException(kUserCancelCode, file, line) {}
void CancelException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void CancelException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* CancelException::Clone() const {
    return new CancelException(*this);
}

namespace {
class FindCancelExceptionVisitor : public HxUtil::BaseVisitor,
                                   public HxUtil::Visitor<const HxUtil::ChainedException>,
                                   public HxUtil::Visitor<const CancelException> {
public:
    void Visit(const HxUtil::ChainedException&) override {}
    // The flag is only ever set, so a cancel found early in the chain is not lost when later links
    // are visited.
    void Visit(const CancelException&) override { found = true; }
    bool found = false;
};
} // namespace

// Visits every link of the chain, because a cancel may be wrapped in other errors and then is not
// the outermost one.
bool FindCancelException(const HxUtil::ChainedException& error) {
    FindCancelExceptionVisitor visitor;
    for (const HxUtil::ChainedException& link : error)
        link.Accept(visitor);
    return visitor.found;
}

// The record must hold "Time"; findTimeStampTime checks for the key before it calls this.
HxUtil::CTime GetRecordTime(const CCab& cab) {
    return TimeFromRecord(cab.GetBinary(kTime));
}

} // namespace HxPKI

// The attribute dispatch of the crypto object model, over the PKI services' records.
namespace HxCrypt {

using namespace HxPKI;

// --- attribute keys ---

HxUtil::CText attributeKey(const HxCrypt::COID& type) {
    const std::string dotted = type.toDotted();
    return HxUtil::CText(HxUtil::CMemBlob(dotted.data(), static_cast<uint32_t>(dotted.size())), 19);
}

// Leaves type untouched when the key is not an identifier. "1.2.840" passes with three arcs;
// "1..2" fails at the second dot, "1." at the final check for a digit, and "12" because it has one
// arc only.
bool oidFromAttributeKey(const HxUtil::IConstText& key, HxCrypt::COID& type) {
    const HxUtil::STLBasicString text = HxUtil::ToString(key);
    // Two or more decimal arcs separated by single dots.
    bool digit = false;
    uint32_t arcs = 0;
    for (char c : text) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can have.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (!digit) ++arcs;
            digit = true;
        } else if (c == '.' && digit) {
            digit = false;
        } else {
            return false;
        }
    }
    if (!digit || arcs < 2) return false;
    type = HxCrypt::COID::fromDotted(std::string_view(text.data(), text.size()));
    return true;
}

// --- dispatch ---

namespace {
template <class P>
IPropProvider* FirstOfType(HxUtil::CIterator<P> it, const HxUtil::CIterator<P>& end,
                           const HxCrypt::COID& type) {
    for (; !(it == end); ++it)
        if (it->GetAttrType() == type) return &*it;
    return nullptr;
}

// Signed attributes are looked up among the authenticated providers only and unsigned ones among
// the unauthenticated, so a provider registered for one side does not answer for the other. Null
// means that nobody handles the type.
IPropProvider* ProviderFor(Context& context, bool isSigned, const HxCrypt::COID& type) {
    return isSigned
               ? FirstOfType(context.AuthPropProvidersBegin(), context.AuthPropProvidersEnd(), type)
               : FirstOfType(context.UnauthPropProvidersBegin(), context.UnauthPropProvidersEnd(),
                             type);
}
} // namespace

// value goes both ways: a provider replaces it with what it creates, and without a provider the
// caller's bytes are stored as they are.
bool createAttribute(Context& context, IPrefContext& prefs, ICertGraph* graph, bool isSigned,
                     const HxCrypt::COID& type, HxUtil::CMemBlob& value, IPropAttributes& result) {
    CCab& cab = result.GetCab();
    CPropAttributes::SetID(cab, attributeKey(type));
    CPropAttributes::SetStatus(cab, kStatusUnknown);
    if (IPropProvider* provider = ProviderFor(context, isSigned, type)) {
        // With the provider disabled the attribute is to be left out. The result then already
        // holds the ID and a status but no value, so the caller should not use it.
        if (!provider->IsEnabled(context, prefs, graph)) return false;
        value = provider->CreateAttribute(context, prefs, graph);
    }
    CPropAttributes::SetValue(cab, value);
    return true;
}

int32_t checkAttribute(Context& context, IPrefContext& prefs, ICertGraph* graph,
                       ICertSource* source, bool isSigned, const HxCrypt::COID& type,
                       const HxUtil::IConstMem& value, IPropAttributes& result) {
    CCab& cab = result.GetCab();
    CPropAttributes::SetID(cab, attributeKey(type));
    CPropAttributes::SetValue(cab, value);
    // These defaults are what the caller sees when no provider knows the type: status unknown and
    // no verifier.
    CPropAttributes::SetStatus(cab, kStatusUnknown);
    CPropAttributes::SetVerifierPresent(cab, false);
    if (IPropProvider* provider = ProviderFor(context, isSigned, type)) {
        provider->CheckAttribute(context, prefs, graph, source, value, result);
        // Set only after the provider has returned, so a check that throws leaves the record
        // saying that no verifier was present.
        CPropAttributes::SetVerifierPresent(result.GetCab(), true);
    }
    return CPropAttributes::GetStatus(result.GetCab());
}

// The first record with the time-stamp key decides. If it is not valid or has no time the answer
// is false and time stays as it was; later time stamps are not tried.
bool findTimeStampTime(PropIterator first, const PropIterator& end, HxUtil::CTime& time) {
    const HxUtil::CText key = attributeKey(HxCrypt::COID(HxCrypt::OIDRow::kIdAaTimeStampToken));
    for (; !(first == end); ++first) {
        const CCab& cab = first->GetCab();
        if (!HxUtil::EqualText(CPropAttributes::GetID(cab), key)) continue;
        if (CPropAttributes::GetStatus(cab) != kStatusValid || !cab.KnownKey(kTime)) return false;
        time = GetRecordTime(cab);
        return true;
    }
    return false;
}

bool findTimeStampTime(const IDocVerSession& session, HxUtil::CTime& time) {
    return findTimeStampTime(session.UnsignedPropResultsBegin(), session.UnsignedPropResultsEnd(),
                             time);
}

} // namespace HxCrypt
