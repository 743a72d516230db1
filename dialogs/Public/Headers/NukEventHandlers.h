// Binds a dialog's member functions to events of its items (second toolkit, converted
// dialogs).  The dialog keeps the handler list; destroying it deletes every handler.
// CNukEventHandlersEx does the same for panels, whose items may live in a converted window.
#pragma once
#include "CaughtFailure.h"
#include "NukItems.h"
#include "NukUtils.h"
#include "RtkUtils.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// Event handlers live in host memory, zero-filled; a failed allocation throws std::bad_alloc.
class CNukHandlerMemory {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
};

template <class Dialog> class CNukEventHandlers {
public:
    using Member = void (Dialog::*)();

    class EventHandler : public CNukHandlerMemory {
    public:
        EventHandler(Dialog* dialog, Member member) : dialog_(dialog), member_(member) {}
        virtual ~EventHandler() = default;
        virtual void Handle(TarvNukEvent event) = 0;

    protected:
        Dialog* dialog_;
        Member member_;
    };

    // Calls the member (a virtual one through the dialog's own class), then lets the host go
    // on with its default handling.
    class SimpleHandler : public EventHandler {
    public:
        using EventHandler::EventHandler;
        void Handle(TarvNukEvent event) override {
            std::invoke(this->member_, this->dialog_);
            CNukEventInfo(event).complete(1);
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
        return Bind(dialog, NukItemOfRtk(RtkItemByID(handle, itemID)), kind, member);
    }

    // Deletes every handler; a failure while doing so is swallowed.
    void Clear() {
        for (auto& h : list_)
            try {
                h.reset();
            } catch (...) {
                LogCaughtFailure("NukEventHandlers", __LINE__, "removing an event handler");
            }
        list_.clear();
    }

    size_t Count() const { return list_.size(); }

protected:
    EventHandler* Bind(Dialog* dialog, TarvNukItem item, int32_t kind, Member member) {
        if (!item) return nullptr;
        auto h = std::make_unique<SimpleHandler>(dialog, member);
        NukAddHandler(item, kind, &EventProc, h.get());
        list_.push_back(std::move(h));
        return list_.back().get();
    }

private:
    static void EventProc(TarvNukEvent event) {
        CNukEventInfo info(event);
        info.item();
        info.kind();
        void* data = nullptr;
        info.clientData(&data);
        if (auto* h = static_cast<EventHandler*>(data))
            h->Handle(event);
        else
            info.complete(1);
    }

    std::vector<std::unique_ptr<EventHandler>> list_;
};

template <class Panel> class CNukEventHandlersEx : public CNukEventHandlers<Panel> {
public:
    using Base = CNukEventHandlers<Panel>;
    using typename Base::EventHandler;
    using typename Base::Member;
    using Base::Add;

    // Binds member to events of kind on the item itemID of a converted window (the window's
    // item, then its second-toolkit counterpart); null when there is none.
    EventHandler* Add(Panel* panel, TarvNukWindow window, int32_t itemID, int32_t kind,
                      Member member) {
        return this->Bind(panel, NukItemOfRtk(RtkItemInNukWindow(window, itemID)), kind, member);
    }
};
