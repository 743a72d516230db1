#include "RizOre/CGetMDPSettingDlg.h"

#include "CResContext.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvResourceHFT.h>
#include <TarvUiViewer.h>
#include <TarvViewDocHFT.h>

bool CGetMDPSettingDlg::DoModal(CGetMDPSettingDlg& dialog, TarvPDDoc document) {
    StRtkResourceContext resources;
    int32_t result = 0;
    try {
        // The document's view, and the window it is shown in.
        TarvWyDoc view = HX_HOST_CALL(
            "CGetMDPSetting",
            HostEntry<TarvViewDoc::ViewerDocProc>(gTarvViewHFT, TarvViewDoc::kViewerDoc)(document));
        TarvUiWindow parent =
            view ? HX_HOST_CALL("CGetMDPSetting",
                                HostEntry<TarvUiView::WindowOfDocumentProc>(
                                    gTarvViewHFT, TarvUiView::kWindowOfDocument)(view))
                 : nullptr;
        TarvPluginRef ref =
            HX_HOST_CALL("CGetMDPSetting", HostEntry<TarvViewRes::GetPluginRefProc>(
                                               gTarvViewQuenbryHFT, TarvViewRes::kGetPluginRef)());
        result = dialog.RunModal(false, ref, parent, "rtkGetMDPSetting", 20234, 0, 0);
    } catch (...) {
        try {
            CQvkError::Report(66, "CGetMDPSetting");
        } catch (...) {
        }
        result = 0;
    }
    return result == 1;
}
