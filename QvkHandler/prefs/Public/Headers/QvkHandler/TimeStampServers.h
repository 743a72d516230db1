// The time-stamp servers of the security settings: the list of "QvkHandler:TimeStampServers"
// (server entries {"Name", "Server", "AuthRequired", "LockboxId", ...} under "0", "1", ...),
// the default server written into the time-stamp provider's cabinet
// "HxPKI:Orvane_TSPProvider" ({"URL", "AuthReqd", "LockboxId"}), the category's actions
// (New, Edit, Delete, Favorite) with their questions, and the answers of the FDF export of
// chosen servers.  In the console the list shows in the dialog toolkit's views, over a tool
// bar that acts on the selected rows (TimeStampServerViews.cpp).
#pragma once
#include "CHxCab.h"
#include "CHxText.h"
#include "CPrefsCab.h"
#include "IFDFExportWizardClient.h"

#include <TarvUiViewer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWyBaseView;

namespace QvkHandler {

struct TSSListServices;
class TSSExportClient;

class SCTSSListHandler {
public:
    // The server editor: changes the entry and answers true on OK.
    using Editor = std::function<bool(CHxCab& server)>;
    enum Column { kName = 0, kServer = 1 };

    SCTSSListHandler(CPrefsCab& prefs, Editor editor, TarvUiWindow parent = nullptr);
    // The list in the console's panes: the tool bar and the list inside a container in
    // listPane, the note in an HTML view in detailsPane; the tool bar acts on this list.
    SCTSSListHandler(CPrefsCab& prefs, const TSSListServices& services, CWyBaseView& listPane,
                     CWyBaseView& detailsPane);
    ~SCTSSListHandler();
    SCTSSListHandler(const SCTSSListHandler&) = delete;
    SCTSSListHandler& operator=(const SCTSSListHandler&) = delete;
    // Makes the views visible and binds the tool bar to this list.
    void Show();
    // The views of a list in the console (TimeStampServerViews.cpp); none for the model alone.
    struct Views;

    void LoadServers();
    void SaveServers();
    size_t Count() const { return servers_.size(); }
    const CHxCab& Server(size_t i) const { return servers_.at(i); }

    bool IsDefaultServer(const CHxCab& server) const;
    void SetDefaultServer(const CHxCab& server);
    void ClearDefaultServer();
    // With long-term validation off ("HxPKI:Orvane_LTVProvider" "IsEnabled", on when absent),
    // asks whether to turn it on (suppressible under "qvkline:TSSEmbedRevocation") and turns
    // it on at yes; the caller commits the preferences.
    void OfferLongTermValidation();

    // "IDS_UNKNOWN" for an empty name or URL.
    CHxText CellText(size_t row, Column column) const;
    // "C_Favorite_Sm_N.png" for the default server in the Name column, else "".
    std::string CellIcon(size_t row, Column column) const;
    // The Favorite button's label for the selected row.
    CHxText FavoriteLabel(size_t row) const;

    // The toolbar's actions; each reports its own failure ("TimeStampServerViews") and
    // leaves the list as it was.  Rows are positions in the list.
    void New();
    void Edit(size_t row);
    void Delete(const std::vector<size_t>& rows);
    void Favorite(size_t row);
    void Import(); // an FDF file chosen for the host's FDF import, then the list read again

    // The text of "IDS_SC_Category_TimeStampServers", the category's key "TimeStampServers".
    static CHxText Title();
    static const char* Key() { return "TimeStampServers"; }

    static constexpr const char* kListName = "QvkHandler:TimeStampServers";
    static constexpr const char* kProviderName = "HxPKI:Orvane_TSPProvider";

private:
    CPrefsCab& prefs_;
    Editor editor_;
    TarvUiWindow parent_;
    std::vector<CHxCab> servers_;
    std::unique_ptr<Views> views_;
};

// What the list in the console reaches through others: the server editor and the FDF export
// wizard (run with the client over the chosen servers).
struct TSSListServices {
    SCTSSListHandler::Editor editor;
    std::function<void(TSSExportClient& client)> exportWizard;
};

// What the FDF export wizard asks of the export of chosen servers: an FDF of them (to a file or
// by mail), never certificates, never a request.
class TSSExportClient : public IFDFExportWizardClient {
public:
    explicit TSSExportClient(std::vector<CHxCab> servers) : servers_(std::move(servers)) {}

    CHxText getWizardTitle() const;
    int32_t canSignFDF() const { return 1; }
    int32_t canIncludeSenderCertificates() const { return 0; }
    // The wizard's fourth and fifth operations, CMS content and certificate-file content:
    // not supported (HxUtil::CErr naming "TimeStampServerViews").
    [[noreturn]] void unsupported() const;
    CHxText getDataTypeText() const;
    // "Name (Server)\r" per server.
    CHxText getContentText() const;
    CHxText getDefaultFileName() const;
    CHxText getSignReason() const;
    CHxText getMailBody() const;
    int32_t getRequiredViewerVersion() const { return 7; }
    // "qvkline:tsaConfig:<date, host form 5>:<8 hex digits of 4 random bytes>".
    std::string getFDFIdentifier() const;
    bool supportsExportFormat(int32_t kind) const { return kind == 4 || kind == 5; }
    // {"Name", "Attr": {"URL"}, "Type": /DirSettings, "SubType": /Orvane.Timestamp.v0} per
    // server under "0", "1", ...; the FDF keeps it under "TimeStamp".
    CHxCab writeFDFData() const;

    // The wizard's client operations over the answers above.
    CHxText GetWizardTitle() override { return getWizardTitle(); }
    bool CanSign() override { return canSignFDF() != 0; }
    bool HasRequest() override { return canIncludeSenderCertificates() != 0; }
    void RequestOperation() override { unsupported(); }
    CHxCab GetRequestData() override { unsupported(); }
    CHxText GetDataTypeNote() override { return getDataTypeText(); }
    CHxText GetContentsText() override { return getContentText(); }
    CHxText GetFileBaseName() override { return getDefaultFileName(); }
    CHxText GetSignReason() override { return getSignReason(); }
    CHxText GetMessageParagraph() override { return getMailBody(); }
    uint32_t GetRequiredVersion() override {
        return static_cast<uint32_t>(getRequiredViewerVersion());
    }
    CHxText GetPacketID() override;
    bool SupportsMode(int32_t mode) override { return supportsExportFormat(mode); }
    // The servers under the FDF's "TimeStamp".
    void AddToFDF(CFDFEncoder& fdfData) override;
    void AddCertificates(HxCrypt::CMSSignedData&) override { unsupported(); }
    void GetCertificateData(HxUtil::CMemBlob&) override { unsupported(); }

private:
    std::vector<CHxCab> servers_;
};

} // namespace QvkHandler
