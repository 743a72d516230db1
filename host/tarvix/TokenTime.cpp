/*
 * Pulls the signing time out of the time-stamp token nested in a CMS signature value. A cheap byte
 * search rules out values without a token; the rest are decoded layer by layer, from the CMS value
 * to its first signer, that signer's unsigned attribute, the PKCS7 token and its TSTInfo. A layer
 * that is absent or does not decode ends the walk with an empty string.
 */
#include "TokenTime.h"

#include <openssl/cms.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <memory>
#include <string_view>

namespace tarvix {
namespace {

// The free function is a template argument, so each OpenSSL type gets its own stateless deleter.
template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)> using Owned = std::unique_ptr<T, Deleter<T, Free>>;

// The token of one signer, or null.
Owned<TS_TST_INFO, TS_TST_INFO_free> TokenOf(CMS_SignerInfo* si) {
    Owned<ASN1_OBJECT, ASN1_OBJECT_free> oid(OBJ_txt2obj("1.2.840.113549.1.9.16.2.14", 1));
    // The attribute, its value and the bytes p walks over belong to si; only the decoded token and
    // the returned TSTInfo are owned here.
    const int at = oid ? CMS_unsigned_get_attr_by_OBJ(si, oid.get(), -1) : -1;
    X509_ATTRIBUTE* attr = at >= 0 ? CMS_unsigned_get_attr(si, at) : nullptr;
    ASN1_TYPE* value = attr ? X509_ATTRIBUTE_get0_type(attr, 0) : nullptr;
    if (!value || value->type != V_ASN1_SEQUENCE) return nullptr;
    const unsigned char* p = value->value.sequence->data;
    Owned<PKCS7, PKCS7_free> token(d2i_PKCS7(nullptr, &p, value->value.sequence->length));
    return Owned<TS_TST_INFO, TS_TST_INFO_free>(token ? PKCS7_to_TS_TST_INFO(token.get())
                                                      : nullptr);
}

// The DER of the time-stamp token attribute's type: a value without these bytes has no token,
// and is not decoded at all.
constexpr char kTokenOid[] = "\x06\x0B\x2A\x86\x48\x86\xF7\x0D\x01\x09\x10\x02\x0E";

} // namespace

std::string TokenTime(const std::string& signatureValue) {
    // The explicit length drops the literal's closing NUL, which would otherwise have to match as
    // a 14th byte.
    if (signatureValue.find(std::string_view(kTokenOid, sizeof kTokenOid - 1)) == std::string::npos)
        return "";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(signatureValue.data());
    Owned<CMS_ContentInfo, CMS_ContentInfo_free> cms(
        d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(signatureValue.size())));
    STACK_OF(CMS_SignerInfo)* signers = cms ? CMS_get0_SignerInfos(cms.get()) : nullptr;
    if (!signers || sk_CMS_SignerInfo_num(signers) < 1) return "";
    // info must outlive t, which points into it.
    auto info = TokenOf(sk_CMS_SignerInfo_value(signers, 0));
    const ASN1_GENERALIZEDTIME* t = info ? TS_TST_INFO_get_time(info.get()) : nullptr;
    // GeneralizedTime of a token: YYYYMMDDHHmmSS, fractions, then Z.
    if (!t || t->length < 15) return "";
    const std::string text(reinterpret_cast<const char*>(t->data), static_cast<size_t>(t->length));
    if (text.back() != 'Z') return "";
    // The shortest accepted text is 14 digits and Z. Fractions are dropped: 20240102030405.5Z
    // becomes D:20240102030405Z.
    for (size_t i = 0; i < 14; ++i)
        if (text[i] < '0' || text[i] > '9') return "";
    return "D:" + text.substr(0, 14) + "Z";
}

} // namespace tarvix
