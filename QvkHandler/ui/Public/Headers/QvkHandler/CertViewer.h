// The certificate viewer as the handler's dialogs open it.  Until the viewer is part of the
// handler, each call is recorded (the subject's distinguished name, UTF-8) and may be answered
// by a viewer put in place with SetCertViewer.
#pragma once
#include <QvkHandler/UIContext.h>

#include <HxCrypt/Cert.h>
#include <HxCrypt/CertAttr.h>

#include <functional>
#include <string>
#include <vector>

using CertViewerProc = std::function<void(const CUIContext&, const HxCrypt::CCert&)>;

void CertViewer_ShowCertificate(const CUIContext& context, const HxCrypt::CCert& cert);
// An attribute certificate, recorded by its issuer's distinguished name (it has no subject).
void CertViewer_ShowAttributeCertificate(const CUIContext& context, const HxCrypt::CAttrCert& cert);
// Puts a viewer in place (empty: none); the calls are recorded either way.
void SetCertViewer(CertViewerProc viewer);
// The subjects shown so far, in order; cleared by ForgetShownCertificates.
const std::vector<std::string>& ShownCertificates();
void ForgetShownCertificates();
