// The SAML name identifier that names a user: its value, format and qualifier.
#pragma once
#include <HxUtil/PImpl.h>

#include "RC/SoapTypes.h"

namespace RC {

// Holds a SAML name as three texts behind a copyable value class, next to the generated object
// used for the wire. A name comes in either from a generated value or from its texts. The
// implementation can be made without a SOAP context, so another message can keep a name as a plain
// member before it has one to put there.
class NameIdentifierImpl : public CSoapBase {
public:
    NameIdentifierImpl() : CSoapBase(nullptr) {}
    explicit NameIdentifierImpl(soap* context);
    NameIdentifierImpl(const NameIdentifierImpl&) = default;

    RCString value;
    RCString format;
    RCString nameQualifier;
    saml__NameIdentifierType soapValue;
};

class NameIdentifier : public virtual HxUtil::CBase, public HxUtil::PImpl<NameIdentifierImpl> {
public:
    NameIdentifier();
    NameIdentifier(soap* context, const saml__NameIdentifierType* value);
    // Built from its texts, then validated.
    NameIdentifier(soap* context, const RCString& value, const RCString& format,
                   const RCString& nameQualifier);
    // Declared here because this class derives from PImpl directly and so does not get
    // MessageValue's cloning copy and assignment.
    NameIdentifier(const NameIdentifier& other);
    NameIdentifier& operator=(const NameIdentifier& other);
    virtual ~NameIdentifier() = default;

    void Validate() const;
    saml__NameIdentifierType* ToSoap();
    const RCString& GetValue() const { return get()->value; }
    const RCString& GetFormat() const { return get()->format; }
    const RCString& GetNameQualifier() const { return get()->nameQualifier; }
};

} // namespace RC
