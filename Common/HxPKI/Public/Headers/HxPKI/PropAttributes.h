// Signature property attributes: the record of what happened to one attribute that a
// property provider makes or checks (a time-stamp token, the revocation-information archive),
// the dispatch of an attribute to the first provider of its type, and cancel detection.
//
// Record keys: "ID" (text: the type's dotted identifier), "Value" (binary DER), "Status"
// (integer, 2 until a provider decides; 2 when absent), "VerifierPresent" (boolean), "Time"
// (binary: the host's date record, written by the time-stamp provider) and "Errors" (the
// errors met, under "0", "1", ...).
#pragma once
#include <HxUtil/Base.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/PtrList.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>
#include <HxUtil/VirtualDestructor.h>

namespace HxCrypt {
class COID;
}

namespace HxPKI {

class Context;
class ICertGraph;
class ICertSource;
class IDocVerSession;
class IPrefContext;
class ISigPropVerSession;
template <class T> class ClonedList;

class IPropAttributes : public HxUtil::VirtualDestructor {
public:
    virtual IPropAttributes* Clone() const = 0;
    // Exchanges the contents with another record of the same class (else 0x30000005).
    virtual void Swap(IPropAttributes& other) = 0;
    virtual HxUtil::CCab& GetCab() = 0;
    virtual const HxUtil::CCab& GetCab() const = 0;
    // The verification sessions of signatures nested in the attribute.
    virtual HxUtil::CIterator<ISigPropVerSession> GetVerSessions() const = 0;
    virtual HxUtil::CIterator<ISigPropVerSession> GetVerSessionsEnd() const = 0;
    // Takes ownership of session.
    virtual void AddVerSession(ISigPropVerSession* session) = 0;
};

using PropIterator = HxUtil::CIterator<IPropAttributes>;

class CPropAttributes : public HxUtil::CBase, public IPropAttributes {
public:
    CPropAttributes();
    // The copy owns clones of the nested sessions.
    CPropAttributes(const CPropAttributes& other);
    CPropAttributes& operator=(const CPropAttributes&) = delete;
    ~CPropAttributes() override;

    CPropAttributes* Clone() const override { return new CPropAttributes(*this); }
    void Swap(IPropAttributes& other) override;
    HxUtil::CCab& GetCab() override { return cab_; }
    const HxUtil::CCab& GetCab() const override { return cab_; }
    HxUtil::CIterator<ISigPropVerSession> GetVerSessions() const override;
    HxUtil::CIterator<ISigPropVerSession> GetVerSessionsEnd() const override;
    void AddVerSession(ISigPropVerSession* session) override;

    static void SetID(HxUtil::CCab& cab, const HxUtil::IConstText& id);
    // "ID", or an empty text.
    static HxUtil::CText GetID(const HxUtil::CCab& cab);
    static void SetValue(HxUtil::CCab& cab, const HxUtil::IConstMem& value);
    static void SetStatus(HxUtil::CCab& cab, int32_t status);
    // "Status", 2 when absent.
    static int32_t GetStatus(const HxUtil::CCab& cab);
    static void SetVerifierPresent(HxUtil::CCab& cab, bool present);
    // The "Errors" sub-cabinet (borrowed), stored empty first when absent.
    static HxUtil::CCab GetErrors(HxUtil::CCab& cab);
    // Appends a copy of the error under the next number; an error that is not an
    // HxUtil::CErr leaves an empty entry.
    static void AddError(HxUtil::CCab& cab, const HxUtil::ChainedException& error);

private:
    HxUtil::CCab cab_;
    ClonedList<ISigPropVerSession>* sessions_;
};

// A cabinet entry that owns one error; copies clone it with its own dynamic type.
class CErrCabEntry : public HxUtil::CBase, public HxUtil::ICustomCabEntry {
public:
    // Takes ownership of error (may be null).
    explicit CErrCabEntry(HxUtil::CErr* error) noexcept : error_(error) {}
    CErrCabEntry(const CErrCabEntry&) = delete;
    CErrCabEntry& operator=(const CErrCabEntry&) = delete;
    ~CErrCabEntry() override;

    ICustomCabEntry* Clone() const override;
    void* Get() const override { return error_; }
    void* Release() override;
    HxUtil::CErr* Error() const { return error_; }

private:
    HxUtil::CErr* error_;
};

// The user's cancel, as it travels inside a chain of causes.
class CancelException : public HxUtil::SimpleException {
public:
    CancelException(const char* file, int32_t line) noexcept;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
};

// Whether the error or one of its causes is a CancelException (a plain exception carrying
// the cancel code is not).
bool FindCancelException(const HxUtil::ChainedException& error);

// The record's "Time" as a moment, whatever the record's status (the record must hold one).
HxUtil::CTime GetRecordTime(const HxUtil::CCab& cab);

} // namespace HxPKI

// The dispatch of signature attributes to the PKI services' property providers.
namespace HxCrypt {

// The key of an attribute type: its dotted text as PrintableString text.
HxUtil::CText attributeKey(const HxCrypt::COID& type);
// The identifier a key names; false for a text that is not a dotted identifier.
bool oidFromAttributeKey(const HxUtil::IConstText& key, HxCrypt::COID& type);

// Makes a signature attribute through the first provider of its type in the context's
// authenticated (isSigned) or unauthenticated list.  The record gets "ID" and "Status" 2; a
// provider that is not enabled answers false and nothing more is written; otherwise "Value"
// is the provider's value (the caller's, unchanged, when no provider serves the type) and the
// answer is true.
bool createAttribute(HxPKI::Context& context, HxPKI::IPrefContext& prefs, HxPKI::ICertGraph* graph,
                     bool isSigned, const HxCrypt::COID& type, HxUtil::CMemBlob& value,
                     HxPKI::IPropAttributes& result);
// Checks a signature attribute through the first provider of its type; answers the record's
// status (2 when no provider serves the type).
int32_t checkAttribute(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                       HxPKI::ICertGraph* graph, HxPKI::ICertSource* source, bool isSigned,
                       const HxCrypt::COID& type, const HxUtil::IConstMem& value,
                       HxPKI::IPropAttributes& result);
// The time fixed by the first time-stamp token record of the range, when that record has
// status 0 and a "Time"; time is left alone otherwise.
bool findTimeStampTime(HxPKI::PropIterator first, const HxPKI::PropIterator& end,
                       HxUtil::CTime& time);
bool findTimeStampTime(const HxPKI::IDocVerSession& session, HxUtil::CTime& time);

} // namespace HxCrypt
