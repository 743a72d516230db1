#include "QvkHandler/PasswordTimeoutDlg.h"

#include "CaughtFailure.h"
#include "CResContext.h"
#include "ErrorReport.h"
#include "IconDrawer.h"
#include "RtkDialog.h"
#include "RtkItemNotifiers.h"
#include "RtkLists.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"

#include "DialogTexts.h"
#include "EngineDialog.h"

#include <RizOre/State/CRizOreGlobal.h>

#include <algorithm>
#include <memory>

using namespace qvkui;

namespace {

namespace E = TarvRtkEntrySuite;

constexpr const char* kSource = "PasswordTimeoutDlg";
constexpr int32_t kOK = 1, kCancel = 2;
constexpr int32_t kNote = TarvFourCC("note");
constexpr int32_t kAlways = TarvFourCC("rad1"), kAfter = TarvFourCC("rad2"),
                  kOnce = TarvFourCC("rad3"), kNever = TarvFourCC("rad4");
constexpr int32_t kPop1 = TarvFourCC("pop1"), kDurations = TarvFourCC("pop2"),
                  kPop3 = TarvFourCC("pop3"), kPop4 = TarvFourCC("pop4");
constexpr int32_t kIcon = TarvFourCC("icon"), kOptionNote = TarvFourCC("not4");
constexpr int32_t kPassword = TarvFourCC("pwd "), kPasswordLabel = TarvFourCC("pwn1"),
                  kPasswordHint = TarvFourCC("pwn2");

struct Duration {
    const char* unit;
    int32_t count, seconds;
};
constexpr Duration kDurationTable[] = {
    {"IDS_PwdTimeout_SEC", 30, 30},    {"IDS_PwdTimeout_min", 1, 60},
    {"IDS_PwdTimeout_MIN", 5, 300},    {"IDS_PwdTimeout_MIN", 30, 1800},
    {"IDS_PwdTimeout_hour", 1, 3600},  {"IDS_PwdTimeout_HOUR", 2, 7200},
    {"IDS_PwdTimeout_HOUR", 4, 14400}, {"IDS_PwdTimeout_HOUR", 8, 28800},
    {"IDS_PwdTimeout_HOUR", 24, 86400},
};

bool IsAfter(int32_t timeout) {
    return timeout >= 1 && timeout < kTimeoutOnce;
}

class RtkPasswordTimeout : public EngineDialog {
public:
    RtkPasswordTimeout(const CUIContext& context, int32_t idKind, int32_t timeout,
                       const QvkHandler::PasswordPredicate* check)
        : EngineDialog("Dialogs:passwordTimeout", kSource, context.parent), context_(context),
          timeout_(timeout), check_(check) {
        const CHxText kind = BundleText(idKind ? "IDS_PwdTimeout_TypeToken" : "IDS_PwdTimeout_TypeFile");
        auto withKind = [&](const char* name) {
            CHxText t = BundleText(name);
            t.ReplaceToken("%sTYPE%", kind);
            return t;
        };
        note_ = withKind("IDS_PwdTimeout_Note");
        alwaysNote_ = withKind("IDS_PwdTimeout_AlwaysNote");
        onceNote_ = withKind("IDS_PwdTimeout_OnceNote");
        afterNote_ = withKind("IDS_PwdTimeout_AfterNote");
        neverNote_ = withKind("IDS_PwdTimeout_NeverNote");
    }

    int32_t Run() {
        RunResource("rtkPasswordTimeout", kPasswordTimeoutResource);
        return timeout_;
    }

    void CreateItems() override {
        try {
            FitText(kNote, note_);
            SetItemOn(ItemByID(kAlways), timeout_ == 0);
            ShowRtkItem(ItemByID(kPop1), false);
            SetItemOn(ItemByID(kAfter), IsAfter(timeout_));
            FillDurations();
            SetItemOn(ItemByID(kOnce), timeout_ == kTimeoutOnce);
            ShowRtkItem(ItemByID(kPop3), false);
            SetItemOn(ItemByID(kNever), timeout_ < 0);
            EnableRtkItem(ItemByID(kNever),
                          GetSecurityPref("Qvkline:AllowPasswordSaving", true));
            ShowRtkItem(ItemByID(kPop4), false);
            icon_ = std::make_unique<CRtkIconDrawer>(ItemByID(kIcon));
            icon_->SetHostIcon("A_NavBarInfoBlue_Lg_N.png", false);
            SizeOptionNote();
            if (!check_) RemovePasswordRow();
            for (int32_t id : {kAlways, kAfter, kOnce, kNever})
                notifiers_.Add(this, Dialog(), id, &RtkPasswordTimeout::OptionChanged);
            UpdateOptions();
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "filling the dialog");
        }
    }
    void DropItems() override {
        notifiers_.DeleteAll();
        icon_.reset();
    }

    bool Accepts() override {
        if (!check_) return true;
        TarvRtkItem field = ItemByID(kPassword);
        osutil::SecretBytes typed;
        ReadSecret(field, typed);
        bool accepted;
        {
            WipedText text(typed);
            accepted = (*check_)(context_, *text);
        }
        if (accepted) return true;
        EmptyField(field);
        FocusItem(field);
        if (--attemptsLeft_ <= 0) EndDialog(kCancel);
        return false;
    }

    void Commit() override {
        try {
            if (ItemOn(ItemByID(kAlways))) {
                timeout_ = 0;
            } else if (ItemOn(ItemByID(kAfter))) {
                TarvRtkEntry e = GetSelectedRtkEntry(ItemByID(kDurations));
                if (e)
                    timeout_ = static_cast<int32_t>(reinterpret_cast<intptr_t>(
                        SuiteEntry<E::GetUserDataProc>(GetRtkEntrySuite(), E::kGetUserData)(e)));
            } else if (ItemOn(ItemByID(kOnce))) {
                timeout_ = kTimeoutOnce;
            } else if (ItemOn(ItemByID(kNever))) {
                timeout_ = kTimeoutNever;
            }
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reading the chosen option");
        }
    }

private:
    void FillDurations() {
        TarvRtkItem popup = ItemByID(kDurations);
        for (const Duration& d : kDurationTable) {
            CHxText unit = BundleText(d.unit);
            unit.ReplaceToken("%d%", CHxText(d.count));
            CHxText label = BundleText(d.count == 1 ? "IDS_PwdTimeout_SINGULAR" : "IDS_PwdTimeout_PLURAL");
            label.ReplaceToken("%s%", unit);
            TarvRtkEntry e = AppendRtkListEntry(popup, label.Text(), false, d.seconds);
            if (!e) continue;
            SuiteEntry<E::SetUserDataProc>(GetRtkEntrySuite(), E::kSetUserData)(
                e, reinterpret_cast<void*>(static_cast<intptr_t>(d.seconds)));
            const bool shown = IsAfter(timeout_) ? d.seconds == timeout_ : &d == kDurationTable;
            if (shown) SuiteEntry<E::SetActiveProc>(GetRtkEntrySuite(), E::kSetActive)(e, 1);
        }
    }

    // 'not4' takes the height of the tallest of the four notes, the items below it placed for
    // that height.
    void SizeOptionNote() {
        TarvRtkItem item = ItemByID(kOptionNote);
        if (!item) return;
        const CHxText* tallest = nullptr;
        int32_t most = -1;
        for (const CHxText* note : {&alwaysNote_, &afterNote_, &onceNote_, &neverNote_}) {
            SetRtkItemTextAndFit(item, note->Text(), {}, true, true);
            const TarvRtkRect r = GetRtkItemBounds(item);
            if (r.bottom - r.top > most) {
                most = r.bottom - r.top;
                tallest = note;
            }
        }
        SetRtkItemTextAndFit(item, tallest->Text(), {}, true, true);
    }

    // Without a check the password row goes, and OK, Cancel and the dialog's bottom move up by
    // the distance from the field to OK.
    void RemovePasswordRow() {
        TarvRtkItem field = ItemByID(kPassword), ok = ItemByID(kOK);
        if (!field || !ok) return;
        const int32_t d = GetRtkItemBounds(ok).top - GetRtkItemBounds(field).top;
        for (int32_t id : {kPassword, kPasswordLabel, kPasswordHint})
            ShowRtkItem(ItemByID(id), false);
        for (int32_t id : {kOK, kCancel})
            if (TarvRtkItem button = ItemByID(id)) {
                TarvRtkRect r = GetRtkItemBounds(button);
                r.top = static_cast<int16_t>(r.top - d);
                r.bottom = static_cast<int16_t>(r.bottom - d);
                SetRtkItemBounds(button, r);
            }
        TarvSuite s = GetRtkDialogSuite();
        TarvRtkRect b{};
        SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(s, TarvRtkDialogSuite::kGetBounds)(Dialog(), &b);
        b.bottom = static_cast<int16_t>(b.bottom - d);
        SuiteEntry<TarvRtkDialogSuite::SetBoundsProc>(s, TarvRtkDialogSuite::kSetBounds)(Dialog(), &b);
    }

    void OptionChanged(TarvRtkNotifier) { UpdateOptions(); }
    void UpdateOptions() {
        try {
            const bool after = ItemOn(ItemByID(kAfter));
            EnableRtkItem(ItemByID(kDurations), after);
            const CHxText* note = ItemOn(ItemByID(kAlways)) ? &alwaysNote_
                                  : after                     ? &afterNote_
                                  : ItemOn(ItemByID(kOnce)) ? &onceNote_
                                  : ItemOn(ItemByID(kNever)) ? &neverNote_
                                                               : nullptr;
            if (note) SetRtkItemText(ItemByID(kOptionNote), note->Text());
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "showing the option's note");
        }
    }

    CRtkItemNotifiersEx<RtkPasswordTimeout> notifiers_;
    std::unique_ptr<CRtkIconDrawer> icon_;
    const CUIContext& context_;
    int32_t timeout_;
    const QvkHandler::PasswordPredicate* check_;
    int32_t attemptsLeft_ = 3;
    CHxText note_, alwaysNote_, onceNote_, afterNote_, neverNote_;
};

int32_t Run(const CUIContext& context, int32_t idKind, int32_t timeout,
            const QvkHandler::PasswordPredicate* check) {
    StRtkResourceContext resources;
    RtkPasswordTimeout dialog(context, idKind, timeout, check);
    return dialog.Run();
}

} // namespace

int32_t RunRtkPasswordTimeoutDialog(const CUIContext& context, int32_t idKind, int32_t timeout) {
    return Run(context, idKind, timeout, nullptr);
}

int32_t RunRtkPasswordTimeoutDialog(const CUIContext& context, int32_t idKind, int32_t timeout,
                                    const QvkHandler::PasswordPredicate& check) {
    return Run(context, idKind, timeout, &check);
}
