// The recipient list of a certificate policy as a two-column list view, and the commands that
// edit it (the recipient search, removal, the permissions of the selected recipients), shared
// by the wizard's recipients panel and the recipient picker.
#pragma once
#include "NukEventHandlers.h"
#include "PolicyWizardPanels.h"
#include "NukListViews.h"
#include "RtkDialog.h"

#include "RizOre/RecipientList.h"

#include <map>
#include <vector>
#include <memory>

namespace secpolicy {

// Rows show the recipient's name ("IDS_UNKNOWN" without one) and e-mail address; each row
// remembers the recipient it shows.
class CRecipientMCLV : public CNukMultiColumnListView {
public:
    CRecipientMCLV(TarvRtkItem item, RecipientList& list);
    uint32_t AddRow(size_t recipient);
    size_t GetRecipient(uint32_t row) const;
    void RemoveRow(uint32_t row);
    // Every row again, from the list; the last one selected.
    void Refill();
    // The column widths made from the list's width.
    int32_t NameWidth() const { return nameWidth_; }
    int32_t EmailWidth() const { return emailWidth_; }

private:
    RecipientList& recipients_;
    uint32_t name_ = 0, email_ = 0;
    int32_t nameWidth_ = 0, emailWidth_ = 0;
    std::map<uint32_t, size_t> rows_;
};

// Items: the list 'RcpL' and the buttons 'Srch' (the recipient search), 'Brws' (a certificate
// file), 'Remv' and 'Perm'. Without import or permissions their button stays disabled.
class CRecipientsEditor {
public:
    CRecipientsEditor(CTarvRtkDialog& dialog, RecipientList& list, bool readOnly,
                      bool allowImport = true, bool allowPermissions = true,
                      RecipientRequirements requirements = {});
    size_t Count() { return list_.size(); }

private:
    using RecipientSource = bool (*)(TarvUiWindow, RecipientList&, std::vector<RejectedRecipient>&,
                                     const RecipientRequirements&);
    void AddFrom(RecipientSource source);
    void Search();
    void Browse();
    void Remove();
    void Permissions();
    void UpdateButtons();

    CTarvRtkDialog& dialog_;
    RecipientList& list_;
    bool allowPermissions_;
    RecipientRequirements requirements_;
    std::unique_ptr<CRecipientMCLV> view_;
    CNukEventHandlers<CRecipientsEditor> handlers_;
};

} // namespace secpolicy
