// Binds a dialog's member functions to events of its items (second toolkit, converted
// dialogs).  The dialog keeps the handler list; destroying it deletes every handler.
#pragma once
#include "NukUtils.h"
#include "RtkUtils.h"

#include <functional>
#include <memory>
#include <vector>

template <class Dialog> class CNukEventHandlers {
public:
    using Member = void (Dialog::*)();

    class EventHandler {
    public:
        EventHandler(Dialog* dialog, Member member) : dialog_(dialog), member_(member) {}
        virtual ~EventHandler() = default;
        virtual void Handle(TarvNukEvent event) = 0;

    protected:
        Dialog* dialog_;
        Member member_;
    };

    // Calls the member, then lets the host go on with its default handling.
    class SimpleHandler : public EventHandler {
    public:
        using EventHandler::EventHandler;
        void Handle(TarvNukEvent event) override {
            std::invoke(this->member_, this->dialog_);
            SuiteEntry<TarvNukEventSuite::CompleteProc>(GetNukEventSuite(),
                                                        TarvNukEventSuite::kComplete)(event, 1);
        }
    };

    CNukEventHandlers() = default;
    CNukEventHandlers(const CNukEventHandlers&) = delete;
    CNukEventHandlers& operator=(const CNukEventHandlers&) = delete;
    ~CNukEventHandlers() { Clear(); }

    // Binds member to events of kind on the dialog's item itemID; null when the item has no
    // second-toolkit counterpart.
    EventHandler* Add(Dialog* dialog, TarvRtkDialog handle, int32_t itemID, int32_t kind,
                      Member member) {
        TarvNukItem item = NukItemOfRtk(RtkItemByID(handle, itemID));
        if (!item) return nullptr;
        auto h = std::make_unique<SimpleHandler>(dialog, member);
        NukAddHandler(item, kind, &EventProc, h.get());
        list_.push_back(std::move(h));
        return list_.back().get();
    }

    // Deletes every handler; a failure while doing so is swallowed.
    void Clear() {
        for (auto& h : list_)
            try {
                h.reset();
            } catch (...) {
            }
        list_.clear();
    }

    size_t Count() const { return list_.size(); }

private:
    static void EventProc(TarvNukEvent event) {
        auto* h = static_cast<EventHandler*>(NukEventData(event, false));
        if (h)
            h->Handle(event);
        else
            SuiteEntry<TarvNukEventSuite::CompleteProc>(GetNukEventSuite(),
                                                        TarvNukEventSuite::kComplete)(event, 1);
    }

    std::vector<std::unique_ptr<EventHandler>> list_;
};
