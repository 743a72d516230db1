// What the viewer's tests share: the dialog's title, the plug-in's strings, and the DER of a
// fixture of testdata/viewer (a ".der" file as it is, a PEM certificate decoded).
#pragma once
#include "PromptTestSupport.h"

#include "QvkHandler/CertTexts.h"

#include <HxCrypt/Certificates/Cert.h>

#include <string>

namespace viewertest {

constexpr char kViewer[] = "Certificate Viewer";

inline std::string S(const char* name) {
    return CertViewer_String(name);
}

inline HxUtil::CMemBlob Der(const std::string& name) {
    const std::string data = sigtest::ReadFile(std::string(QVKUI_TESTDATA) + "/viewer/" + name);
    const HxUtil::CMemBlob bytes(data.data(), static_cast<uint32_t>(data.size()));
    return name.size() > 4 && name.substr(name.size() - 4) == ".der"
               ? bytes
               : HxCrypt::CCert(bytes).getEncoded();
}

} // namespace viewertest
