/*
 * Builds the information cabinet for one signature field, starting from a copy of the state its
 * validation left or, without a live state, from an empty cabinet. The validity is written every
 * time, while trust flags and certificates are filled in only where the state lacks them. For the
 * certificates, the field's signature value is read from the document, parsed as CMS and turned
 * into a list of DER strings that becomes a numbered sub-cabinet.
 */
#include "SigInfoCab.h"

#include "pdf/entries/QelHandles.h"

#include <openssl/cms.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

namespace tarv::host::script {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;

// The bytes of the field's signature value (/V /Contents), or "".
std::string SignatureValue(TarvPDDoc doc, const std::string& field) {
    TarvQelObj widget{};
    pdf::Value f = pdf::Decode(sig::FieldByName(doc, field, &widget));
    if (f.obj.kind != Kind::Dict) return "";
    tarv::pdf::Document& d = *pdf::DocRec(pdf::PDRec(doc).qel).doc;
    const Object* v = f.obj.node->Find("V");
    if (!v) return "";
    // Both /V and /Contents may be indirect references, so each is resolved before its kind is
    // tested.
    Object sig = d.Resolve(*v);
    const Object* c = sig.kind == Kind::Dict ? sig.node->Find("Contents") : nullptr;
    if (!c) return "";
    Object contents = d.Resolve(*c);
    return contents.kind == Kind::String ? contents.Str() : "";
}

// The DER certificates of a CMS signature, the signer's first.
std::vector<std::string> Certificates(const std::string& value) {
    std::vector<std::string> out;
    const auto* p = reinterpret_cast<const unsigned char*>(value.data());
    // The parser advances p, which is why it is a variable of its own. It stops at the end of the
    // first DER structure, so padding after it does no harm; an empty or malformed value gives no
    // certificates.
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(value.size())), &CMS_ContentInfo_free);
    if (!cms) return out;
    // A get1 call: this stack and its references are ours and are freed below. The signer list
    // comes from a get0 call and stays owned by cms.
    STACK_OF(X509)* certs = CMS_get1_certs(cms.get());
    if (!certs) return out;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    CMS_SignerInfo* signer = signers && sk_CMS_SignerInfo_num(signers) > 0
                                 ? sk_CMS_SignerInfo_value(signers, 0)
                                 : nullptr;
    for (int i = 0; i < sk_X509_num(certs); ++i) {
        X509* x = sk_X509_value(certs, i);
        unsigned char* der = nullptr;
        int n = i2d_X509(x, &der);
        if (n <= 0) continue;
        std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(n));
        OPENSSL_free(der);
        // Only the first signer is matched. Certificates in the order [issuer, signer, root] come
        // out as [signer, issuer, root].
        if (signer && CMS_SignerInfo_cert_cmp(signer, x) == 0)
            out.insert(out.begin(), std::move(bytes));
        else
            out.push_back(std::move(bytes));
    }
    sk_X509_pop_free(certs, X509_free);
    return out;
}

} // namespace

cab::Cab* SignatureInfoCab(TarvPDDoc doc, const std::string& field, const sig::FieldValidation& v) {
    // The copy keeps the changes below out of the validation's own state.
    cab::Cab* info =
        v.stateCab && cab::IsLive(v.stateCab) ? cab::Copy(cab::Resolve(v.stateCab)) : cab::NewCab();
    cab::Value status;
    status.type = kTarvCabInt;
    status.i = v.validity;
    cab::Put(*info, "status", status);
    if (!cab::Find(*info, "trustFlags")) {
        cab::Value none;
        none.type = kTarvCabInt;
        none.i = 0;
        cab::Put(*info, "trustFlags", none);
    }
    if (cab::Find(*info, "certificates")) return info;
    cab::Value sub;
    sub.type = kTarvCabCab;
    sub.cab = cab::NumberedBinaries(Certificates(SignatureValue(doc, field)));
    cab::Put(*info, "certificates", sub);
    return info;
}

} // namespace tarv::host::script
