// The author signature as the document-author trust handler reads it: through the document's
// script object, the field named by the signature plug-in's private table ("TelvorPrivHFT" 5
// and 11), its "signatureInfo" (validated first when asked) with its status, certificates and
// trust flags.
#include "RizOre/DocAuthorTrust.h"
#include "RizOre/Directory/NzbDirectory.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "KsValues.h"

#include <HxUtil/Encoding.h>
#include <HxUtil/Exception.h>

#include <TarvFormsHFT.h>

#include <string>
#include <vector>

namespace {

const char* const kSource = "AuthorSignature";

std::string FullName(const CQelObj& field) {
    namespace P = TarvTelvorPrivFields;
    auto fieldOf = HostEntry<TarvForms::FieldFromObjectProc>(gTelvorPrivHFT, P::kFieldFromObject);
    TarvFormsField f = HX_HOST_CALL(kSource, fieldOf(field.Value()));
    if (!f) return {};
    auto name = HostEntry<TarvForms::FullNameProc>(gTelvorPrivHFT, P::kFullName);
    const int32_t n = HX_HOST_CALL(kSource, name(f, nullptr, 0));
    if (n <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    HX_HOST_CALL(kSource, name(f, buffer.data(), n + 1));
    return std::string(buffer.data(), static_cast<size_t>(n));
}

void ReadAuthorSignature(TarvPDDoc doc, const CQelObj& field, bool validate,
                         AuthorSignatureInfo& info) {
    try {
        const std::string name = FullName(field);
        if (name.empty()) throw HxUtil::CErr(kSource, __LINE__);
        CKs::Val docObject = CKs::Val::OfDocument(doc);
        CKs::Val fieldObject = CKs::Property(docObject, "getField").Call(CKs::Val(docObject.Ctx(), name));
        if (fieldObject.IsNullOrUndefined()) throw HxUtil::CErr(kSource, __LINE__);
        if (validate) CKs::Property(fieldObject, "signatureValidate").Call();
        CKs::Val sigInfo = CKs::Property(fieldObject, "signatureInfo").Call();
        info.status = CKs::Property(sigInfo, "status").Read().Int();
        if (info.status != 4) return;
        CKs::Val certs = CKs::Property(sigInfo, "certificates").Read();
        const uint32_t count = certs.Length();
        for (uint32_t i = 0; i < count; ++i) {
            CKs::Val cert = CKs::Property(certs, static_cast<int32_t>(i)).Read();
            const std::string hex = CKs::Property(cert, "binary").Read().String();
            info.certificates.push_back(HxUtil::DecodeHex(
                HxUtil::CMemBlob(hex.data(), static_cast<uint32_t>(hex.size()))));
        }
        info.trustFlags = CKs::Property(sigInfo, "trustFlags").Read().Uns();
    } catch (const HxUtil::CErr&) {
        throw;
    } catch (...) {
        throw HxUtil::CErr(kSource, __LINE__); // a scripting failure
    }
}

} // namespace

void InstallAuthorSignatureReader() {
    SetAuthorSignatureReader(&ReadAuthorSignature);
}
