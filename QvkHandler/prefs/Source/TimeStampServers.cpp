// The time-stamp server list, its default server and its export answers.
#include "TimeStampServerViews.h"

#include "AlertRecord.h"
#include "CHxDate.h"
#include "CabAccess.h"
#include "LockboxEntries.h"
#include "PacketID.h"

#include <RizOre/Settings/InstallRecord.h>

#include <HxCrypt/Algorithms/Random.h>
#include <HxUtil/Exception.h>
#include <Jq_MemImpl.h>
#include <Jq_PrefsImpl.h>

#include <TarvCabHFT.h>

#include <algorithm>
#include <cstdio>

namespace QvkHandler {

namespace {

using tss::kModule;
using tss::Str;

constexpr int32_t kQuestionIcon = 4;

CHxText Joined(const char* first, const char* second) {
    CHxText text = Str(first);
    text.Append(static_cast<uint16_t>(StringTableNumber(second)));
    return text;
}

bool AskYesNo(TarvUiWindow parent, const CHxText& message, const char* key) {
    return QuickYesNoAlert(parent, message.Text(), key, kQuestionIcon, 1, false);
}

// The PKI preferences are cached by the portable layer: it reads them again after a change.
void PKIPrefsChanged() {
    Jq_PrefsRelease();
}

} // namespace

SCTSSListHandler::SCTSSListHandler(CPrefsCab& prefs, Editor editor, TarvUiWindow parent)
    : prefs_(prefs), editor_(std::move(editor)), parent_(parent) {
    LoadServers();
}

CHxText SCTSSListHandler::Title() {
    return Str("IDS_SC_Category_TimeStampServers");
}

void SCTSSListHandler::LoadServers() {
    servers_.clear();
    const CHxCab list = CHxCab::Adopt(prefs_.GetCab(kListName));
    for (int32_t i = 0; list.HasKey(i); ++i)
        servers_.push_back(QvkPrefs::CabCopy(list, i));
}

void SCTSSListHandler::SaveServers() {
    CHxCab list;
    list.EnsureCab();
    for (size_t i = 0; i < servers_.size(); ++i) {
        CHxCab copy(servers_[i]);
        copy.EnsureCab();
        list.PutCab(static_cast<int32_t>(i), copy.Handover());
    }
    prefs_.PutCab(kListName, list.Handover());
    prefs_.Commit(true);
}

bool SCTSSListHandler::IsDefaultServer(const CHxCab& server) const {
    const CHxCab provider = CHxCab::Adopt(prefs_.GetCab(kProviderName));
    if (provider.IsEmpty() || provider.GetType("URL") != kTarvCabString) return false;
    const char* url = provider.GetString("URL");
    if (!url || !*url) return false;
    return CHxText(url, TextEncoding::PDFText).Compare(QvkPrefs::TextCopy(server, "Server")) == 0;
}

void SCTSSListHandler::SetDefaultServer(const CHxCab& server) {
    CHxCab provider = CHxCab::Adopt(prefs_.GetCab(kProviderName));
    provider.EnsureCab();
    const std::string url = QvkPrefs::UTF8(QvkPrefs::TextCopy(server, "Server"));
    if (url.empty())
        provider.RemoveKey("URL");
    else
        provider.PutString("URL", url.c_str());
    provider.PutBool("AuthReqd", server.GetBool("AuthRequired", false));
    const std::string lockbox = QvkPrefs::UTF8(QvkPrefs::TextCopy(server, "LockboxId"));
    if (lockbox.empty())
        provider.RemoveKey("LockboxId");
    else
        provider.PutString("LockboxId",
                           lockbox.c_str()); // the id's bytes, as the provider reads them
    prefs_.PutCab(kProviderName, provider.Handover());
    prefs_.Commit(true);
    PKIPrefsChanged();
}

void SCTSSListHandler::ClearDefaultServer() {
    std::string key, cabinet;
    CHxCab held = CHxCab::Adopt(prefs_.ReadPrefCab(kProviderName, key, cabinet));
    held.RemoveKey(key.c_str());
    prefs_.WritePrefCab(cabinet, held);
    prefs_.Commit(true);
    PKIPrefsChanged();
}

void SCTSSListHandler::OfferLongTermValidation() {
    CHxCab ltv = CHxCab::Adopt(prefs_.GetCab("HxPKI:Orvane_LTVProvider"));
    if (ltv.GetBool("IsEnabled", true)) return;
    if (!AskYesNo(parent_, Str("IDS_SC_SetRevocationFlag"), "qvkline:TSSEmbedRevocation")) return;
    ltv.PutBool("IsEnabled", true);
    prefs_.PutCab("HxPKI:Orvane_LTVProvider", ltv.Handover());
    PKIPrefsChanged();
}

CHxText SCTSSListHandler::CellText(size_t row, Column column) const {
    CHxText text = QvkPrefs::TextCopy(servers_.at(row), column == kName ? "Name" : "Server");
    return text.IsEmpty() ? Str("IDS_UNKNOWN") : text;
}

std::string SCTSSListHandler::CellIcon(size_t row, Column column) const {
    return column == kName && IsDefaultServer(servers_.at(row)) ? "C_Favorite_Sm_N.png" : "";
}

CHxText SCTSSListHandler::FavoriteLabel(size_t row) const {
    return Str(IsDefaultServer(servers_.at(row)) ? "IDS_SC_Default_Clear"
                                                 : "IDS_SC_FavoriteServerButton");
}

void SCTSSListHandler::New() {
    tss::Reported(__LINE__, [&] {
        CHxCab server;
        server.EnsureCab();
        if (!editor_ || !editor_(server)) return;
        servers_.push_back(server);
        SaveServers();
    });
}

void SCTSSListHandler::Edit(size_t row) {
    tss::Reported(__LINE__, [&] {
        CHxCab edited(servers_.at(row));
        edited.EnsureCab();
        const bool wasDefault = IsDefaultServer(edited);
        if (!editor_ || !editor_(edited)) return;
        servers_.at(row) = edited;
        SaveServers();
        if (wasDefault) SetDefaultServer(edited);
    });
}

void SCTSSListHandler::Delete(const std::vector<size_t>& rows) {
    tss::Reported(__LINE__, [&] {
        if (!AskYesNo(parent_, Joined("IDS_SC_DeleteConfirm", "IDS_SC_DeleteTSSNote"),
                      "qvkline:TSSDel"))
            return;
        std::vector<CHxCab> kept;
        std::vector<std::string> saved; // the lockbox entries of the servers' logins
        for (size_t i = 0; i < servers_.size(); ++i) {
            bool chosen = false;
            for (size_t row : rows)
                chosen = chosen || row == i;
            if (!chosen) {
                kept.push_back(servers_[i]);
                continue;
            }
            const std::string id = QvkPrefs::UTF8(QvkPrefs::TextCopy(servers_[i], "LockboxId"));
            if (!id.empty()) saved.push_back(id);
        }
        // The logins go with the servers: recorded first, so that a run killed between the
        // preferences and the lockbox leaves the next run to remove what no server names.
        const std::string section = prefs_.Section();
        const std::vector<settings::PrefCabinet> cabinets = {{section, "QvkHandler"},
                                                             {section, "HxPKI"}};
        settings::InstallRecord record;
        if (!saved.empty()) record.Write(saved, cabinets);
        for (size_t i = 0; i < servers_.size(); ++i)
            if (std::find(rows.begin(), rows.end(), i) != rows.end() && IsDefaultServer(servers_[i]))
                ClearDefaultServer();
        servers_ = kept;
        SaveServers();
        for (const std::string& id : saved)
            if (!settings::PreferencesName(cabinets, id)) LockboxRemoveEntry(id.c_str());
        record.Remove();
    });
}

void SCTSSListHandler::Favorite(size_t row) {
    tss::Reported(__LINE__, [&] {
        const CHxCab& server = servers_.at(row);
        if (IsDefaultServer(server)) {
            ClearDefaultServer();
            return;
        }
        if (!AskYesNo(parent_, Joined("IDS_SC_FavoriteConfirm", "IDS_SC_FavoriteTSSNote"),
                      "qvkline:TSSFav"))
            return;
        SetDefaultServer(server);
        OfferLongTermValidation();
        // "HxPKI"/"Sign:ReqRevCheck" of the PKI preferences.
        CHxCab pki = CHxCab::Adopt(prefs_.GetCab("HxPKI:HxPKI"));
        CHxCab sign = QvkPrefs::CabCopy(pki, "Sign");
        sign.PutInt("ReqRevCheck", 2);
        pki.PutCab("Sign", sign.Handover());
        prefs_.PutCab("HxPKI:HxPKI", pki.Handover());
        prefs_.Commit(true);
        PKIPrefsChanged();
    });
}

// --- export ---

CHxText TSSExportClient::getWizardTitle() const {
    return Str("IDS_FDFEXPORT_WIZARD_TITLE_TSA");
}

void TSSExportClient::unsupported() const {
    throw HxUtil::CErr(kModule, __LINE__);
}

CHxText TSSExportClient::getDataTypeText() const {
    return Str("IDS_ExportTSSContents");
}

CHxText TSSExportClient::getContentText() const {
    CHxText text;
    for (const CHxCab& server : servers_) {
        text.Append(QvkPrefs::TextCopy(server, "Name").Text());
        text.Append(CHxText(" (", TextEncoding::PDFText).Text());
        text.Append(QvkPrefs::TextCopy(server, "Server").Text());
        text.Append(CHxText(")\r", TextEncoding::PDFText).Text());
    }
    return text;
}

CHxText TSSExportClient::getDefaultFileName() const {
    return Str("IDS_ExportTSSFileName");
}

CHxText TSSExportClient::getSignReason() const {
    return Str("IDS_ExportSigReason_Generic");
}

CHxText TSSExportClient::getMailBody() const {
    return Str("IDS_ExportBodyContainsTSSConfig");
}

std::string TSSExportClient::getFDFIdentifier() const {
    return MakePacketID("tsaConfig");
}

CHxCab TSSExportClient::writeFDFData() const {
    CHxCab data;
    data.EnsureCab();
    for (size_t i = 0; i < servers_.size(); ++i) {
        CHxCab entry, attr;
        entry.PutText("Name", QvkPrefs::TextCopy(servers_[i], "Name").Text());
        attr.PutText("URL", QvkPrefs::TextCopy(servers_[i], "Server").Text());
        attr.EnsureCab();
        entry.PutCab("Attr", attr.Handover());
        entry.PutAtom("Type", CHxText("DirSettings", TextEncoding::PDFText).ToAtom());
        entry.PutAtom("SubType", CHxText("Orvane.Timestamp.v0", TextEncoding::PDFText).ToAtom());
        data.PutCab(static_cast<int32_t>(i), entry.Handover());
    }
    return data;
}

CHxText TSSExportClient::GetPacketID() {
    return CHxText(getFDFIdentifier().c_str(), TextEncoding::PDFText);
}

void TSSExportClient::AddToFDF(CFDFEncoder& fdfData) {
    fdfData.SetTimeStampSettings(writeFDFData());
}

} // namespace QvkHandler
