// The engine's modal dialogs share one frame: they run from a shipped resource or a layout
// text through the host call guard, drop their event handlers and their own item helpers
// when the dialog goes, and check their fields on OK (a failure in either is reported
// quietly).
#pragma once
#include "NukEventHandlers.h"
#include "RtkDialog.h"

#include "CHxText.h"

#include <cstdint>
#include <string>

namespace qvkui {

class EngineDialog : public CTarvRtkDialogMem {
public:
    EngineDialog(const char* description, const char* source, TarvUiWindow parent = nullptr)
        : CTarvRtkDialogMem(description, parent), source_(source), parent_(parent) {}

    void DestroyItems() final;
    // OK closes the dialog once Accepts() does; an exception keeps it open, reported quietly.
    bool Validate() override;

protected:
    static constexpr int32_t kClick = 5;

    // Runs modally over the parent from the resource of that type and ID; answers the item
    // that ended it.
    int32_t RunResource(const char* type, int32_t resourceID) {
        return RunResource(type, resourceID, parent_);
    }
    int32_t RunResource(const char* type, int32_t resourceID, TarvUiWindow parent);
    // The same from a layout text made into a temporary resource (with that ID, or a fresh
    // one for -1).
    int32_t RunLayout(const char* layout, int32_t layoutID = -1) {
        return RunLayout(layout, layoutID, parent_);
    }
    int32_t RunLayout(const char* layout, int32_t layoutID, TarvUiWindow parent);

    // Sets the item's text and fits the item, and the dialog's bottom, to it (no shrinking).
    void FitText(int32_t itemID, const CHxText& text);
    // Gives the dialog that title, unless it is empty.
    void ShowTitle(const std::string& title);

    // Whether the fields as typed let OK close the dialog.
    virtual bool Accepts() { return true; }

    // What the dialog made for its items beyond the event handlers (lists, icons, images).
    virtual void DropItems() {}
    // The event handlers, dropped before those.
    virtual void DropHandlers() {}

private:
    const char* source_;
    TarvUiWindow parent_;
};

// A dialog whose members handle its items' events.
template <class Self> class EngineDialogOf : public EngineDialog {
public:
    using EngineDialog::EngineDialog;

protected:
    using Member = void (Self::*)();
    // Calls member on events of kind on the item itemID.
    void On(int32_t itemID, int32_t kind, Member member) {
        handlers_.Add(static_cast<Self*>(this), Dialog(), itemID, kind, member);
    }
    void OnClick(int32_t itemID, Member member) { On(itemID, kClick, member); }
    void DropHandlers() override { handlers_.Clear(); }

private:
    CNukEventHandlers<Self> handlers_;
};

} // namespace qvkui
