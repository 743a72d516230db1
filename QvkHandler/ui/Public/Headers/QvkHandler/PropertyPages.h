// The detail pages of the settings console's digital-ID lists: the property page of one
// digital ID, the properties of a PKCS#11 module and of a token, and the notes shown when no
// single row is selected.  Pages are HTML fragments whose %NAME% placeholders are filled in
// one pass (a value is never scanned for placeholders again), with every value from a
// certificate, module or token escaped; they are wrapped in a left-to-right or right-to-left
// head and handed to the pane's HTML view as UTF-8.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxPKI/Credential.h>
#include <HxPKI/Providers/PKCS11Provider.h>
#include <HxUtil/Base.h>
#include <HxUtil/Time.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CQvkHandlerEngineImpl;
class CWyBaseView;
class CWyHTMLView;

namespace QvkHandler {

using Placeholders = std::vector<std::pair<std::string, std::string>>;

// "&", "<", ">" and the double quote as entities.
std::string EscapeHTML(const std::string& text);
// Every placeholder of the table replaced wherever it occurs, in one pass over the fragment.
std::string ReplacePlaceholders(const std::string& fragment, const Placeholders& values);
// The head with its body element for the direction, the body text, "</body></html>".
std::string WrapPage(const std::string& body, bool rightToLeft);
// The property page of a certificate as the given moment sees its private-key usage period.
std::string CredentialPage(const HxCrypt::CCert& cert, bool rightToLeft, const HxUtil::CTime& now);
// The bodies of the module and token pages (unwrapped).
std::string ModulePageBody(PKCS11::IModule& module);
std::string TokenPageBody(PKCS11::IToken& token);
// "2.20" for major 2 and minor 20.
std::string VersionText(PKCS11::IModule::Version version);
// The key usages, then the extended usages, joined by "IDS_KeyUsage_separator";
// "IDS_KeyUsage_none" without key usages.
std::string UsageText(const HxCrypt::CCert& cert);

// Gives the page to the view as UTF-8 and shows it.
void SetPage(CWyHTMLView& view, const std::string& page);

// The property page of one digital ID: built once, in its own HTML view inside the pane.
class SCCredPropHandler : public HxUtil::CBase, public HxPKI::ICredObserver {
public:
    SCCredPropHandler(const HxPKI::Credential& id, CQvkHandlerEngineImpl& engine,
                      CWyBaseView& detailPane);
    ~SCCredPropHandler() override;
    SCCredPropHandler(const SCCredPropHandler&) = delete;
    SCCredPropHandler& operator=(const SCCredPropHandler&) = delete;

    CWyHTMLView& View() { return *view_; }
    const std::string& Page() const { return page_; }

private:
    std::unique_ptr<CWyHTMLView> view_;
    HxPKI::Credential id_;
    CQvkHandlerEngineImpl& engine_;
    std::string page_;
};

} // namespace QvkHandler
