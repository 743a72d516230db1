// URLs of the services the PKI layer reaches (time-stamp authorities, OCSP responders, CRL
// distribution points, directories, signing servers), split once into scheme, user,
// password, host, port, path, query and fragment.  The text is split first and each part is
// then percent-decoded, so an escaped "@", "?", "/" or "#" never moves a boundary; a part
// that decodes to a zero byte is refused.  The user information is never part of what is
// shown (GetDisplayText); the text and the password are kept in wiped buffers.
#pragma once
#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/SecretBytes.h>

#include <cstdint>

namespace HxPKI {

enum URLScheme : int32_t {
    kURLSchemeOther = 0, // a scheme name not in the list
    kURLSchemeNone = 1,
    kURLSchemeFile = 2,
    kURLSchemeFTP = 3,
    kURLSchemeFTPS = 4,
    kURLSchemeHTTP = 5,
    kURLSchemeHTTPS = 6,
    kURLSchemeLDAP = 7,
    kURLSchemeLDAPS = 8,
};

class URLImpl;
class LDAPUrlImpl;

class URL : public HxUtil::CBase {
public:
    using String = HxUtil::STLBasicString;

    // Parses text; a text that does not parse throws 0x30000320.
    explicit URL(const char* text);
    explicit URL(const String& text) : URL(text.c_str()) {}
    URL(const URL& other);
    URL& operator=(const URL& other);
    virtual ~URL();

    virtual void Swap(URL& other) noexcept;
    virtual void SetUserAndPassword(const String& user, const String& password);
    void SetUserAndPassword(const String& user, const HxUtil::SecretBytes& password);
    virtual void SetLockboxID(const String& id);
    // The text as given, escapes and user information included: not for display.
    virtual String GetText() const;
    virtual int32_t GetSchemeCode() const;
    virtual String GetScheme() const;
    virtual String GetUser() const;
    // A copy, which the caller wipes; GetPasswordBytes reads it where it is kept.
    virtual String GetPassword() const;
    const HxUtil::SecretBytes& GetPasswordBytes() const;
    virtual String GetLockboxID() const;
    // An IPv6 host in its brackets.
    virtual String GetHost() const;
    virtual int32_t GetPort() const;
    // From the "/" that ends the authority, up to the query or fragment.
    virtual String GetPath() const;
    // With its "?".
    virtual String GetQuery() const;
    // With its "#".
    virtual String GetFragment() const;

    // The host without brackets, and whether it was bracketed.
    String GetHostName() const;
    bool IsIPv6() const;
    // The text without its user information, for logs and messages.
    String GetDisplayText() const;

protected:
    // The query as written, without its "?".
    const String& RawQuery() const;

private:
    HxUtil::PImpl<URLImpl> impl_;
};

// An LDAP URL: the query holds attributes, scope and filter ("?a,b?scope?filter"); the
// distinguished name is the path.
class LDAPUrl : public URL {
public:
    using AttrIterator = HxUtil::CIterator<const String>;

    // The defaults stand where the URL gives none.
    LDAPUrl(const char* text, const char* attribute, const char* scope, const char* filter);
    LDAPUrl(const LDAPUrl& other);
    ~LDAPUrl() override;

    virtual void SwapLDAP(LDAPUrl& other) noexcept;
    virtual AttrIterator GetAttributes() const;
    virtual AttrIterator GetAttributesEnd() const;
    virtual String GetScope() const;
    virtual String GetFilter() const;

private:
    HxUtil::PImpl<LDAPUrlImpl> ldap_;
};

// Equality of two counted texts (null: missing), stopping at the terminator (0: none),
// optionally ignoring ASCII letter case.
bool compareURLText(const char* a, uint32_t lengthA, const char* b, uint32_t lengthB,
                    char terminator, bool ignoreCase);

} // namespace HxPKI
