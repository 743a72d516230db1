// The workflows' host services: the contexts of their dialogs, the trust manager's leave to
// open an address, the browser and the URL display, and the picker of profile files.
#include "QvkHandler/Workflows.h"

#include "EngineInternal.h"

#include "CHxPathName.h"
#include "CPDDoc.h"
#include "CUIOpenDlg.h"
#include "CWyDoc.h"
#include "CSubPluginPrefs.h"
#include "StringTable.h"

#include <QvkHandler/FileAccessors.h>
#include <RizOreDialogs/DialogUtils.h>

#include <TarvInetAxesHFT.h>
#include <TarvUiIcons.h>
#include <TarvViewAfterAlertHFT.h>
#include <TarvWebLinkHFT.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace QvkHandler {

namespace {

URLDisplayProc gURLDisplay = nullptr;
std::optional<bool> gInBrowser;

bool OpenThroughWebLink(const std::string& url) {
    if (!gWebLinkHFT.hft) return false;
    const TarvWebLinkOptions options{sizeof(TarvWebLinkOptions), "_blank"};
    CHxText empty("", TextEncoding::PDFText);
    return HX_HOST_CALL("QvkHandlerWorkflows",
                        HostEntry<TarvWebLink::OpenURLProc>(gWebLinkHFT, TarvWebLink::kOpenURL)(
                            nullptr, url.c_str(), empty.Text(), &options)) != 0;
}

CUIContext Context(TarvUiWindow parent) {
    CUIContext context;
    context.parent = parent;
    const int32_t title = StringTableNumber("IDS_QvkMS_AlertTitle");
    if (title >= 0) context.title = CHxText(static_cast<uint16_t>(title));
    context.name = "qvkline";
    return context;
}

} // namespace

CUIContext QvkHandlerWorkflows_UIContextNoView() {
    return Context(nullptr);
}

CUIContext QvkHandlerWorkflows_UIContextForView(TarvUiWindow view) {
    return Context(view);
}

CUIContext QvkHandlerWorkflows_UIContextForDocument(TarvPDDoc document) {
    if (!document) return Context(nullptr);
    const CWyDoc view = CPDDoc(document).GetWyDoc();
    return QvkHandlerWorkflows_UIContextForView(view.IsEmpty() ? nullptr : view.GetDialogParent());
}

void SetURLDisplay(URLDisplayProc display) {
    gURLDisplay = display;
}

bool QvkHandlerUtils_CheckURLAccess(TarvPDDoc document, const std::string& url, bool askUser,
                                    const std::string& prompt, const std::string& failure) {
    if (!gCoreToolHFT.hft) return false;
    TarvURLAccessRequest r{sizeof(TarvURLAccessRequest), document, url.c_str(),
                           static_cast<uint16_t>(askUser ? 1 : 0), prompt.c_str(), 0};
    const int32_t answer = HX_HOST_CALL(
        "QvkHandlerUtils", HostEntry<TarvToolRequest::RequestProc>(gCoreToolHFT,
                                                                   TarvToolRequest::kRequest)(
                               TarvToolRequest::kURLAccess, &r));
    if (answer == 1) return true;
    if (answer == 0 && !r.userAnswered && !failure.empty())
        ShowNoteAlertText(QvkHandlerWorkflows_UIContextForDocument(document), failure);
    return false;
}

bool QvkHandlerUtils_OpenSeedValuePage(TarvPDDoc document, const CUIContext& context,
                                       const std::string& url) {
    if (!QvkHandlerUtils_CheckURLAccess(document, url, true,
                                        WithURL("IDS_CRED_TrustManagerPrompt", url),
                                        WithURL("IDS_CRED_TrustManagerFailure", url)))
        return false;
    OpenURLInBrowser(context, url);
    return true;
}

bool OpenURLInBrowser(const CUIContext& context, const std::string& given) {
    CAlertOwner owner;
    owner.parent = context.parent;
    owner.title = context.title.Text();
    return OpenEnrollmentPage(owner, given.c_str());
}

bool HostRunsInBrowser() {
    if (!gInBrowser) {
        int32_t version = 0;
        gInBrowser = gTarvViewHFT.hft &&
                     HX_HOST_CALL("QvkHandlerWorkflows",
                                  (HostEntry<TarvViewAfterAlert::MainBundleNumberProc>(
                                      gTarvViewHFT, TarvViewAfterAlert::kMainBundleNumber)(
                                      "PDFViewerVersion", &version))) != 0;
    }
    return *gInBrowser;
}

bool QvkHandlerWorkflows_OpenURL(const std::string& url) {
    if (HostRunsInBrowser()) return OpenThroughWebLink(url);
    if (gURLDisplay) gURLDisplay(url);
    return true;
}

bool QvkHandlerWorkflows_ChooseProfileFile(const CUIContext& context, std::string& path) {
    CUIOpenFileDlg dialog(1, 2);
    dialog.flags = 4;
    CHxPathName folder;
    if (!path.empty()) {
        folder.SetFromString(path.c_str(), false);
    } else {
        CQvkHandlerPrefs prefs;
        prefs.GetPathName("RizOre:ProfilePath", folder, 0, TarvStandardFolder::kSecurity);
        if (!folder.IsEmpty() && !folder.IsOnDiskFileSystem()) folder.Release();
        if (folder.IsEmpty()) folder.SetToStandardFolder(0, TarvStandardFolder::kSecurity, false);
        if (folder.IsEmpty()) ShowNoteAlert(context, "IDS_ErrFileDoesNotExist");
    }
    if (!folder.IsEmpty())
        dialog.SetStartingPath(folder.IsFolder() ? folder : folder.GetParent(), nullptr);
    dialog.SetTitle(static_cast<uint16_t>(StringTableNumber("IDS_CredFileBrowse_Title")));
    dialog.AddFilter(static_cast<uint16_t>(StringTableNumber("IDS_CredFileBrowse_Filter")), "p12",
                     0, 0);
    dialog.AddFileType("pfx", 0, 0);
    for (;;) {
        if (!dialog.Run() || dialog.PathCount() == 0) {
            path.clear();
            return false;
        }
        const CHxPathName chosen = dialog.GetPath(0);
        if (chosen.IsFile()) {
            path = CBinaryFileAccessor(chosen).platformPath();
            return true;
        }
        ShowNoteAlert(context, "IDS_ErrFileDoesNotExist");
    }
}

TarvRtkIcon QvkHandlerUtils_ImageFromPNG(const HxUtil::IConstMem& bytes) {
    if (bytes.Size() == 0) return nullptr;
    return HX_HOST_CALL("QvkHandlerWorkflows",
                        HostEntry<TarvUiIcons::IconFromImageDataProc>(
                            gTarvViewUserInterfaceHFT, TarvUiIcons::kIconFromImageData)(
                            bytes.Data(), static_cast<int32_t>(bytes.Size())));
}

} // namespace QvkHandler
