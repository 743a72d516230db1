// Notifiers that connect a dialog's member functions to its items.  Each notifier is deleted
// exactly once: by its item's destroy procedure (it then leaves the list) or by the template.
#pragma once
#include "CaughtFailure.h"
#include "RtkItem.h"

#include <algorithm>
#include <vector>

// Routes notifications from single dialog items to member functions of the dialog object. Add
// looks up the item by ID, creates a SimpleNotifier bound to it and records it in list_; a
// notification then reaches Notify, which filters it, calls the member and may run the default
// handling. The back pointer owner_ decides who updates the list: a notifier deleted on its own
// removes itself, while DeleteAll detaches each one before deleting it.
template <class Dialog> class CRtkItemNotifiersEx {
public:
    using Member = void (Dialog::*)(TarvRtkNotifier notifier);

    class Notifier : public BaseRtkItem {
    public:
        Notifier(Dialog* dialog, TarvRtkDialog handle, int32_t itemID, bool callDefault,
                 bool userChangesOnly)
            : BaseRtkItem(ItemOf(handle, itemID), nullptr), dialog_(dialog),
              callDefault_(callDefault ? 1 : 0), userChangesOnly_(userChangesOnly ? 1 : 0) {}
        ~Notifier() override {
            // Null for a notifier that Add rejected or DeleteAll detached, so neither touches the
            // list from here.
            if (owner_) owner_->Forget(this);
        }

    protected:
        Dialog* dialog_;
        uint16_t callDefault_;
        uint16_t userChangesOnly_;

    private:
        friend class CRtkItemNotifiersEx;
        // Static because it runs before the base class is constructed; a null dialog or suite
        // gives a null item, which Add reports as null.
        static TarvRtkItem ItemOf(TarvRtkDialog handle, int32_t itemID) {
            TarvSuite s = GetRtkDialogSuite();
            if (!handle || !s) return nullptr;
            return SuiteEntry<TarvRtkDialogSuite::GetItemProc>(s, TarvRtkDialogSuite::kGetItem)(
                handle, itemID);
        }
        CRtkItemNotifiersEx* owner_ = nullptr;
    };

    class SimpleNotifier : public Notifier {
    public:
        SimpleNotifier(Dialog* dialog, TarvRtkDialog handle, int32_t itemID, Member member,
                       bool callDefault, bool userChangesOnly)
            : Notifier(dialog, handle, itemID, callDefault, userChangesOnly), member_(member) {}
        void Notify(TarvRtkNotifier notifier) override {
            // A filtered notification skips the default handling too, even with callDefault_ set.
            if (this->userChangesOnly_ && !RtkNotifierIs(notifier, TarvNotifierType::kUserChanged))
                return;
            Invoke(notifier);
            // callDefault_ is read after the member returns, so the notifier must still exist at
            // that point.
            if (this->callDefault_) this->DefaultNotify(notifier);
        }
        virtual void Invoke(TarvRtkNotifier notifier) { (this->dialog_->*member_)(notifier); }

    private:
        Member member_;
    };

    CRtkItemNotifiersEx() = default;
    // A copy would hold the same raw pointers and delete them a second time.
    CRtkItemNotifiersEx(const CRtkItemNotifiersEx&) = delete;
    CRtkItemNotifiersEx& operator=(const CRtkItemNotifiersEx&) = delete;
    ~CRtkItemNotifiersEx() { DeleteAll(); }

    // A notifier of the dialog's item itemID that calls member; null when the item is missing.
    SimpleNotifier* Add(Dialog* dialog, TarvRtkDialog handle, int32_t itemID, Member member,
                        bool callDefault = true, bool userChangesOnly = false) {
        auto* n = new SimpleNotifier(dialog, handle, itemID, member, callDefault, userChangesOnly);
        if (!n->Item()) {
            delete n;
            return nullptr;
        }
        n->owner_ = this;
        list_.push_back(n);
        return n;
    }

    // Deletes the notifiers still alive (their items unbound and disposed of).
    void DeleteAll() {
        // Emptying list_ first means no notifier's destructor can change the vector being walked.
        std::vector<Notifier*> list;
        list.swap(list_);
        for (Notifier* n : list) {
            n->owner_ = nullptr;
            try {
                delete n;
            } catch (...) {
                LogCaughtFailure("RtkItemNotifiers", __LINE__, "removing a notifier");
            }
        }
    }

    size_t Count() const { return list_.size(); }

private:
    void Forget(Notifier* n) {
        list_.erase(std::remove(list_.begin(), list_.end(), n), list_.end());
    }
    std::vector<Notifier*> list_;
};
