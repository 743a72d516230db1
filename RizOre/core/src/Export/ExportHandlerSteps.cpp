// The export's security handler (for signing, or for the user's own contact), the signing of
// its FDF and the building of the FDF.
#include "RizOre/SigDict/ByteRange.h"
#include "RizOre/Callbacks/ChooseSecurityHandler.h"
#include "RizOre/Export/ExportSteps.h"
#include "RizOre/SigDict/FDFSigning.h"

#include "CFDFEncoder.h"
#include "Errors.h"
#include "ExportCabinets.h"
#include "HostFrame.h"
#include "SecurityHandlerLookup.h"
#include "StringTable.h"

#include <string>

namespace {

using exportcab::Sub;

const char* const kSource = "ExportSteps";
constexpr int32_t kOperationExportContact = 7;

[[noreturn]] void Fail(const char* id, int line) {
    throw general_error(static_cast<uint32_t>(StringTableNumber(id)), kSource, line);
}

bool Supports(const TarvSecurityHandlerRec* h, void* engine, const char* operation) {
    if (!h || !h->getBoolProperty) return false;
    auto query = TarvCallbackProc<TarvHandlerBoolPropertyProc>(h->getBoolProperty);
    return query(engine ? engine : h->engine, operation, 0) != 0;
}

} // namespace

int32_t ChooseExportHandler(CertExportRequest& r) {
    const bool needsContact = r.dataKind == 1 && !HasContactCertificates(r);
    const bool needsSign = r.sign != 0;
    auto ready = [&](const TarvSecurityHandlerRec* h, void* engine) {
        return (!needsSign || Supports(h, engine, "signFDF")) &&
               (!needsContact || Supports(h, engine, "exportContact"));
    };
    if (r.handler && ready(r.handler, r.handlerEngine)) return 1;
    if (!r.handler && !needsSign && !needsContact) return 1;

    const char* prompt = needsContact ? (needsSign ? "IDS_ExportData_HdlrReasonExportAndSign"
                                                   : "IDS_FDFOpenExportMyContactHandlerOperation")
                                      : "IDS_ExportData_HdlrReasonSign";
    TarvSecurityHandlerRec* h =
        ChooseSecurityHandler(needsSign ? "signFDF" : "exportContact", "Handlers:PrivKey", prompt,
                              r.interactive != 0, nullptr, kTarvNullAtom, nullptr);
    if (!h) return 0;
    r.handler = h;
    r.handlerEngine = h->engine;
    if (!ready(h, h->engine) || (needsContact && !h->getContactExportData))
        Fail("IDS_ErrOperationNoHandler", __LINE__);
    if (!needsContact) return 1;

    HandlerCallRecord call;
    int32_t begun =
        CallHandlerOperation(call, nullptr, h, h->engine, kOperationExportContact, 0, true, 0);
    if (begun != 1) {
        EndHandlerOperation(call);
        return 0;
    }
    int32_t result = 0;
    try {
        auto fetch = TarvCallbackProc<TarvHandlerContactExportProc>(h->getContactExportData);
        result = HX_HOST_CALL(kSource, fetch(h->engine, 1, r.data, 1));
    } catch (...) {
        EndHandlerOperation(call);
        throw;
    }
    EndHandlerOperation(call);
    return result;
}

void SignExportFDF(CertExportRequest& r, CFDFEncoder& fdf) {
    if (!r.sign) return;
    CHxCab params;
    const char* reason = r.dataKind == 3   ? "IDS_ExportSigReason_DirSettings"
                         : r.dataKind == 2 ? "IDS_ExportSigReason_Contacts"
                                           : "IDS_ExportSigReason_Generic";
    CHxText reasonText(static_cast<uint16_t>(StringTableNumber(reason)));
    params.PutText("reason", reasonText.Text());
    params.PutText("contactInfo", r.contactInfo.Text());
    FDFSigner signer;
    if (!SignFDF(fdf, r.handler, r.handlerEngine, r.interactive != 0, params, &signer)) {
        r.sign = 0;
        return;
    }
    // The signature names the sender: the FDF and the mail carry the signer's name and
    // contact information.
    if (!signer.name.IsEmpty()) r.userName = signer.name;
    r.contactInfo = signer.contactInfo;
}

void EncodeExportFDF(CertExportRequest& r, CFDFEncoder& fdf, const CHxPathName& path) {
    if (r.requestKind != 0) fdf.SetRequest(static_cast<int32_t>(r.requestKind), 1, r.email);
    fdf.SetName(r.userName);
    fdf.SetEMail(r.email);
    if (r.identifier.empty())
        fdf.MakePacketID();
    else
        fdf.SetPacketID(CHxText(r.identifier.c_str(), TextEncoding::Viewer8Bit));
    CHxCab data = CHxCab::Borrow(r.data);
    if (r.dataKind == 1 || r.dataKind == 2) {
        if (data.IsEmpty() || data.GetType("Contacts") != kTarvCabCab)
            Fail("IDS_ErrParameter", __LINE__);
        CHxCab contacts = CHxCab::Borrow(Sub(data, "Contacts"));
        int32_t added = 0;
        for (; contacts.GetType(added) == kTarvCabCab; ++added) {
            CHxCab contact = CHxCab::Borrow(Sub(contacts, added));
            fdf.AddImport(contact);
        }
        if (added == 0) Fail("IDS_ErrParameter", __LINE__);
    } else if (r.dataKind == 3) {
        if (data.IsEmpty() || data.GetType("DirSettings") != kTarvCabCab)
            Fail("IDS_ErrParameter", __LINE__);
        CHxCab settings = CHxCab::Borrow(Sub(data, "DirSettings"));
        if (!fdf.SetDirSettings(settings)) Fail("IDS_ErrParameter", __LINE__);
    }
    if (r.sign && fdf.IsSigned()) fdf.WriteSignedFDF();
    fdf.WriteFDFFile(path);
}
