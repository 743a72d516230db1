// Shared by the PKCS#11 provider's sources: the iterators over one token's credentials and
// over every credential of a session, PINs in their encoded masked form, and token texts.
#pragma once
#include <HxPKI/Providers/PKCS11Provider.h>

#include <optional>

namespace PKCS11 {

class CPOneTokenCredsIter : public HxUtil::CBase, public HxUtil::IIterator<HxPKI::ICredential> {
public:
    CPOneTokenCredsIter(CPToken* token, CPToken::Credentials::iterator at) : token(token), at(at) {}
    IIterator* Clone() const override { return new CPOneTokenCredsIter(*this); }
    HxPKI::ICredential& Get() const override { return **at; }
    bool Equals(const IIterator* other) const override;
    void Next() override { ++at; }

    CPToken* token;
    CPToken::Credentials::iterator at;
};

class CPAllCredsIter : public HxUtil::CBase, public HxUtil::IIterator<HxPKI::ICredential> {
public:
    // At the first credential of the first token from tokenPos on that has any.
    CPAllCredsIter(CPSession* session, CPSession::Tokens::iterator tokenPos);
    IIterator* Clone() const override { return new CPAllCredsIter(*this); }
    HxPKI::ICredential& Get() const override { return ***at; }
    bool Equals(const IIterator* other) const override;
    void Next() override;

    CPSession* session;
    CPSession::Tokens::iterator tokenPos;
    std::optional<CPToken::Credentials::iterator> at;

private:
    void Settle();
};

// The PIN text as the token takes it (UTF-8), masked.
HxCrypt::CSecData EncodePin(const HxUtil::IConstText& pin);
bool SamePin(const HxCrypt::CSecData& a, const HxCrypt::CSecData& b);
// A blank-padded field of a Cryptoki answer as text, trailing blanks removed.
HxUtil::CText FieldText(const uint8_t* field, size_t length);

} // namespace PKCS11
