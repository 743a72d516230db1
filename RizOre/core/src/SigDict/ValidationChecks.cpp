/*
 * Adds three checks to a validation: a host switch, an alert about test certificates and a second
 * opinion on trust. The switch is asked first by the alert check and silences it, while the trust
 * check does not depend on it. Each deals with a missing host table itself or through its
 * defaults.
 */
#include "ValidationChecks.h"

#include "RizOre/Callbacks/ExportedTables.h"
#include "RizOre/SigDict/SigErrors.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvRizOreHFT.h>
#include <TarvSigHostHFT.h>
#include <TarvUiAlert.h>

namespace {
const char* const kSource = "CSigDict";
}

bool HostFeatureQuery() {
    if (!gFeatHFT.hft) return false;
    return HX_HOST_CALL(kSource, HostEntry<TarvSigHost::FeatureQueryProc>(
                                     gFeatHFT, TarvSigHost::kFeatureQuery)()) != 0;
}

bool WarnOfTestPolicy(const CHxCab& certificates) {
    if (HostFeatureQuery() || certificates.IsEmpty()) return false;
    // The policy test runs only after the cheap refusals, and the alert is modal to the caller's
    // validation: true means it has returned.
    if (!RizOreHFT_CabHasPolicyCertificate(certificates.Cab())) return false;
    CHxText message(static_cast<uint16_t>(SigIds("IDS_CERT_UNDER_TESTCPS")));
    TarvAlertRecord alert{};
    alert.size = sizeof alert;
    alert.icon = 1;
    alert.message = message.Text();
    alert.buttonSet = 1;
    HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ShowAlertProc>(gTarvViewHFT,
                                                                TarvUiAlert::kShowAlert)(&alert));
    return true;
}

int32_t ConfirmTrustWithIdentities(int32_t trustFlags, const CHxCab& certificates) {
    if (!(trustFlags & 8) || certificates.IsEmpty() || !certificates.HasKey("0")) return trustFlags;
    HxUtil::CMemBlob cert = certificates.GetBinary("0");
    // Through the exported table as every handler asks, or straight when it is not held.
    auto ask = gRizOreHFT.hft ? HostEntry<TarvRizOreEx::TrustFlagsProc>(
                                    gRizOreHFT, TarvRizOreEx::kGetCertificateTrustFlags)
                              : &RizOreHFT_GetCertificateTrustFlags;
    uint32_t granted = HX_HOST_CALL(
        kSource, ask(cert.Data(), static_cast<int32_t>(cert.Size()), certificates.Cab(), nullptr));
    // Trust can only be taken away here: flags 12 with a grant lacking 8 become 4, while flags 4
    // return early and never gain the 8.
    if (!(granted & 8)) trustFlags &= ~8;
    return trustFlags;
}
