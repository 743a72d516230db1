// The handler's clients of the FDF import of server settings: time-stamp servers, stored in
// the handler preferences' "QvkHandler:TimeStampServers" (their passwords in the lockbox),
// and one signing-server address, handed to the roaming ID account wizard.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPasswordLockbox;

namespace QvkHandler {

// The FDF as the import reads it: the number of entries of a kind ("TimeStamp", "Tqrv") and
// the kind's data cabinet, entries under "0", "1", ... each {"Name", "Attr": {"URL", ...}}.
class IFDFServerData {
public:
    virtual ~IFDFServerData() = default;
    virtual int32_t EntryCount(const char* kind) const = 0;
    // A copy the caller owns (empty when the FDF has none).
    virtual CHxCab Data(const char* kind) const = 0;
};

struct ServerImportItem {
    CHxText display; // "Name (URL)"
    // Time-stamp servers: "Name", "Server", and "Userid", "Password" when the FDF has them;
    // a signing server: "Name" and "URL".
    CHxCab server;
};

class ServerImportClient {
public:
    virtual ~ServerImportClient() = default;

    bool Accepts(const IFDFServerData& fdf) const { return fdf.EntryCount(Kind()) > 0; }
    bool CanImport(const IFDFServerData&) const { return true; }
    // Replaces the items by those of the FDF, which must outlive the client's use of it.
    virtual void Load(const IFDFServerData& fdf) = 0;
    virtual bool CanFinish() const = 0;
    // Names of the plug-in's strings.
    virtual const char* ContentsText() const = 0;
    virtual const char* ListLabel() const = 0;
    const char* IconName() const { return "A_AddServer_Lg_N.png"; }
    virtual bool ShowsList() const = 0;
    void Remove(size_t item);
    const std::vector<ServerImportItem>& Items() const { return items_; }
    bool HasDetails() const { return false; }
    virtual bool DetailsEnabled(size_t item) const = 0;
    virtual void DetailsAction(size_t item) = 0;
    // 1 when something was imported; lines for the import log are appended to log.
    virtual int32_t Import(std::vector<std::string>& log) = 0;

protected:
    virtual const char* Kind() const = 0;

    const IFDFServerData* fdf_ = nullptr;
    std::vector<ServerImportItem> items_;
};

class TimeStampImportClient : public ServerImportClient {
public:
    // The process's lockbox and the "Qvkline:AllowPasswordSaving" preference.
    TimeStampImportClient();
    TimeStampImportClient(CPasswordLockbox& lockbox, std::function<bool()> passwordSavingAllowed);

    void Load(const IFDFServerData& fdf) override;
    bool CanFinish() const override { return !items_.empty(); }
    const char* ContentsText() const override { return "IDS_ExportTSSContents"; }
    const char* ListLabel() const override { return "IDS_SC_Category_TimeStampServers"; }
    bool ShowsList() const override { return fdf_ && fdf_->EntryCount(Kind()) > 1; }
    bool DetailsEnabled(size_t) const override { return false; }
    void DetailsAction(size_t) override {}
    // New servers are appended to the stored list (a password goes to the lockbox when saving
    // passwords is allowed, never into the list); a stored URL is logged with
    // "IDS_Kvt_DUPLICATE".  When one was added, the user is asked whether the first new one
    // is to be the default server ("HxPKI:Orvane_TSPProvider"); at yes long-term validation
    // is offered too when it is off.  The preferences are saved at once.
    int32_t Import(std::vector<std::string>& log) override;

private:
    const char* Kind() const override { return "TimeStamp"; }

    CPasswordLockbox& lockbox_;
    std::function<bool()> passwordSavingAllowed_;
};

class SigningServerImportClient : public ServerImportClient {
public:
    void Load(const IFDFServerData& fdf) override;
    bool CanFinish() const override { return true; }
    const char* ContentsText() const override { return "IDS_ExportDataType_RoamingIDServer"; }
    const char* ListLabel() const override { return "IDS_SC_RC_CategoryTitle"; }
    bool ShowsList() const override { return false; }
    // There are no details: HxUtil::CErr.
    bool DetailsEnabled(size_t item) const override;
    void DetailsAction(size_t item) override;
    // The account wizard for the first item; without the roaming ID provider it ends as
    // cancelled (0).
    int32_t Import(std::vector<std::string>& log) override;

private:
    const char* Kind() const override { return "Tqrv"; }
};

} // namespace QvkHandler
