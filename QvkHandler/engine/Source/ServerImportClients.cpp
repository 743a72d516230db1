#include "ServerImportClients.h"
#include "QvkHandlerEngine.h"
#include <QvkHandler/WorkflowDrivers.h>

#include "EngineInternal.h"

#include "CSubPluginPrefs.h"
#include "PluginUtilsLockbox.h"
#include "StringTable.h"

#include <QvkHandler/TimeStampServers.h>

#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Exception.h>

#include <set>

using namespace QvkHandler;

namespace {

constexpr const char* kServerList = "QvkHandler:TimeStampServers";

// A text of from (borrowed) put into to under key; an empty or missing one removes the key.
void CopyText(CHxCab& to, const char* key, const CHxCab& from, const char* fromKey) {
    if (!from.HasKey(fromKey) || from.GetType(fromKey) != kTarvCabText ||
        CHxText(from.GetTextRef(fromKey)).IsEmpty()) {
        to.RemoveKey(key);
        return;
    }
    to.PutText(key, from.GetTextRef(fromKey));
}

// Hands entry i of the kind's data and its "Attr" (both borrowed) to use; false when either is
// missing.
bool WithEntry(const CHxCab& data, int32_t i,
               const std::function<void(const CHxCab& entry, const CHxCab& attr)>& use) {
    if (data.IsEmpty() || !data.HasKey(i) || data.GetType(i) != kTarvCabCab) return false;
    CHxCab entry = data.GetCab(i);
    const bool found = entry.HasKey("Attr") && entry.GetType("Attr") == kTarvCabCab;
    if (found) {
        CHxCab attr = entry.GetCab("Attr");
        use(entry, attr);
    }
    return found;
}

CHxText Display(const CHxCab& entry, const CHxCab& attr) {
    const std::string text = TextEntry(entry, "Name") + " (" + TextEntry(attr, "URL") + ")";
    return CHxText(text.c_str(), TextEncoding::PDFText);
}

// Yes (1) or No (2) asked in a question alert under the plug-in's title; true for Yes.
bool AskYesNo(const CHxText& message) {
    return AskInAlert(message, "IDS_Yes", "IDS_No", 4) == 1;
}

// Whether the newly stored server is to be the default: the question names it.
bool AskToMakeDefault(const CHxCab& server) {
    CHxText message(static_cast<uint16_t>(StringTableNumber("IDS_SC_FavoriteConfirm")));
    message.Append(static_cast<uint16_t>(StringTableNumber("IDS_SC_FavoriteTSSNote")));
    const std::string named =
        "\r\r" + TextEntry(server, "Name") + " (" + TextEntry(server, "Server") + ")";
    const CHxText tail(named.c_str(), TextEncoding::PDFText);
    message.Append(tail.Text());
    return AskYesNo(message);
}

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

} // namespace

void ServerImportClient::Remove(size_t item) {
    if (item < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(item));
}

TimeStampImportClient::TimeStampImportClient()
    : TimeStampImportClient(GetPasswordLockbox(), &IsPasswordSavingAllowed) {}

TimeStampImportClient::TimeStampImportClient(CPasswordLockbox& lockbox,
                                             std::function<bool()> passwordSavingAllowed)
    : lockbox_(lockbox), passwordSavingAllowed_(std::move(passwordSavingAllowed)) {}

void TimeStampImportClient::Load(const IFDFServerData& fdf) {
    fdf_ = &fdf;
    items_.clear();
    const CHxCab data = fdf.Data(Kind());
    // The entries up to the first one missing or without attributes.
    for (int32_t i = 0; !data.IsEmpty() && i < data.NumKeys(); ++i) {
        const bool found = WithEntry(data, i, [&](const CHxCab& entry, const CHxCab& attr) {
            ServerImportItem item;
            item.display = Display(entry, attr);
            item.server.EnsureCab();
            CopyText(item.server, "Name", entry, "Name");
            CopyText(item.server, "Server", attr, "URL");
            if (attr.HasKey("Userid")) {
                CopyText(item.server, "Userid", attr, "Userid");
                CopyText(item.server, "Password", attr, "Password");
            }
            items_.push_back(item);
        });
        if (!found) break;
    }
}

int32_t TimeStampImportClient::Import(std::vector<std::string>& log) {
    if (items_.empty()) return 0;
    CQvkHandlerPrefs prefs;
    CHxCab list = CHxCab::Adopt(prefs.GetCab(kServerList));
    list.EnsureCab();
    std::set<std::string> stored;
    int32_t next = 0;
    for (; list.HasKey(next); ++next) {
        if (list.GetType(next) != kTarvCabCab) continue;
        CHxCab entry = list.GetCab(next);
        const std::string url = TextEntry(entry, "Server");
        if (!url.empty()) stored.insert(url);
    }
    const bool savePasswords = passwordSavingAllowed_();
    const ServerImportItem* firstNew = nullptr;
    for (ServerImportItem& item : items_) {
        const std::string url = TextEntry(item.server, "Server");
        if (stored.count(url)) {
            log.push_back(Replaced(ResourceText("IDS_Kvt_DUPLICATE"), "%sSERVER%", url));
            continue;
        }
        if (savePasswords && item.server.HasKey("Userid")) {
            // The lockbox keeps a text password as its UTF-8 and two zero bytes.
            osutil::SecretBytes secret = SecretEntry(item.server, "Password");
            secret.push_back(0);
            secret.push_back(0);
            const HxCrypt::CSecData masked(secret.data(), static_cast<uint32_t>(secret.size()));
            std::string id;
            lockbox_.AddEntry(id, CHxText(item.server.GetTextRef("Userid")), masked);
            item.server.PutText("LockboxId", CHxText(id.c_str(), TextEncoding::PDFText).Text());
            item.server.PutBool("AuthRequired", true);
        }
        item.server.RemoveKey("Password");
        CHxCab copy(item.server.Cab());
        list.PutCab(next++, copy.Handover());
        if (!firstNew) firstNew = &item;
    }
    prefs.PutCab(kServerList, list);
    prefs.Commit(true);
    if (firstNew && AskToMakeDefault(firstNew->server)) {
        SCTSSListHandler servers(prefs, nullptr);
        servers.SetDefaultServer(firstNew->server);
        servers.OfferLongTermValidation();
    }
    prefs.Commit(true);
    return 1;
}

void SigningServerImportClient::Load(const IFDFServerData& fdf) {
    fdf_ = &fdf;
    items_.clear();
    const CHxCab data = fdf.Data(Kind());
    WithEntry(data, 0, [&](const CHxCab& entry, const CHxCab& attr) {
        ServerImportItem item;
        item.display = Display(entry, attr);
        item.server.EnsureCab();
        CopyText(item.server, "Name", entry, "Name");
        CopyText(item.server, "URL", attr, "URL");
        items_.push_back(item);
    });
}

bool SigningServerImportClient::DetailsEnabled(size_t) const {
    throw HxUtil::CErr("QvkHandler_miPI", __LINE__);
}

void SigningServerImportClient::DetailsAction(size_t) {
    throw HxUtil::CErr("QvkHandler_miPI", __LINE__);
}

int32_t SigningServerImportClient::Import(std::vector<std::string>&) {
    if (items_.empty()) return 0;
    CQvkHandlerEngine* engine = RegisteredQvkHandlerEngine();
    // Without the handler's engine there is no context to add the account to: as cancelled.
    if (!engine) return 0;
    const ServerImportItem& item = items_.front();
    auto* context = static_cast<HxPKI::Context*>(engine->GetContext());
    return RunAddRoamingAccountWizard(*context, TextEntry(item.server, "Name"),
                                      TextEntry(item.server, "URL")) == 2
               ? 0
               : 1;
}
