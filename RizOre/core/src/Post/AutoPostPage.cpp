// The browser delivery of a URL post request: a temporary page whose form posts itself to
// the address as soon as the browser loads it.
#include "PostInternal.h"

#include "CHxFile.h"
#include "CHxPathName.h"
#include "ErrorsFile.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "RizOre/State/CRizOreGlobal.h"

#include <TarvViewBrowserHFT.h>

#include <cctype>
#include <string>

namespace {

const char* const kSource = "URLPost";
constexpr size_t kPageReserve = 450;
constexpr uint32_t kErrTempFileOpen = 2040;

bool WebAddress(const std::string& address) {
    auto scheme = [&](const char* s) {
        const std::string p = s;
        if (address.size() < p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != p[i]) return false;
        return true;
    };
    return scheme("http:") || scheme("https:");
}

} // namespace

std::string AutoPostPage(const URLPostRequest& request) {
    const std::string body = BuildFormData(request, true);
    std::string page;
    // Room for the fixed markup, to spare reallocations; a longer page still grows as needed.
    page.reserve(body.size() + kPageReserve);
    // This mark lets Internet Explorer run the script of a local page under Internet zone rules.
    // The 0014 is the length of "about:internet", so both must change together.
    page += "<!-- saved from url=(0014)about:internet -->\r\n";
    page += "<html>\r\n";
    page += "<head>\r\n";
    page += "<script language=\"JavaScript1.2\" type=\"text/javascript\">\r\n";
    page += "function orvq_form_submit() { var form = document.forms.orvq_client_url;\r\n";
    // The script fills orvq_timezone_offset, which is not written here, so the form data must
    // contain that field or the script fails before submit. The value is in minutes, UTC minus
    // local time: -60 for UTC+1.
    page += "form.orvq_timezone_offset.value = (new Date()).getTimezoneOffset(); form.submit(); "
            "return false;}\r\n";
    page += "</script>\r\n";
    page += "<title>Tarvix : Connecting to Server</title>\r\n";
    page += "</head>\r\n";
    page += "<body ONLOAD=\"javascript:orvq_form_submit()\">\r\n";
    // The form name must match the one the script looks up in document.forms.
    page += "<form name=\"orvq_client_url\" action=\"";
    page += PageText(URLPostAddress(request));
    page += "\" method=\"post\">\r\n";
    page += body;
    page += "</form>\r\n</body>\r\n</html>\r\n";
    return page;
}

void OpenAutoPostPage(const URLPostRequest& request) {
    // Only a web address gets a page: the browser would open anything else as it is.
    if (!WebAddress(URLPostAddress(request))) return;
    const std::string page = AutoPostPage(request);
    CHxPathName reserved;
    if (!reserved.SetToTempPath()) throw file_error(reserved, kErrTempFileOpen, nullptr, 0);
    CHxPathName file;
    // The page gets the reserved temporary name plus ".html", so that the browser recognises its
    // type. That makes two paths, the reserved one and the page.
    file.SetFromString((reserved.PlatformPath() + ".html").c_str(), false);
    CHxFile out;
    out.WriteAll(file, HxUtil::CMemBlob(page.data(), static_cast<uint32_t>(page.size())));
    // Both paths are handed over for later clean-up. The page cannot be deleted here, because the
    // browser may load it only after this function has returned.
    if (CRizOreGlobal* global = GetRizOreGlobal()) {
        global->AddTempFile(reserved);
        global->AddTempFile(file);
    }
    // Without the page file or the viewer's table nothing is opened, and the caller gets no error.
    if (!file.IsFile() || !gTarvViewUserInterfaceHFT.hft) return;
    HX_HOST_CALL(kSource, HostEntry<TarvViewBrowser::OpenInBrowserProc>(
                              gTarvViewUserInterfaceHFT,
                              TarvViewBrowser::kOpenInBrowser)(file.FileSys(), file.Path()));
}
