// Texts and values between the handler's dialogs and their items: UTF-8 in and out,
// string-table texts by name, typed secrets read through wiped buffers only, check marks, and
// the quiet report of a failure.
#pragma once
#include "CHxText.h"

#include <RizOreDialogs/UIContext.h>
#include <osutil/SecretBytes.h>

#include <TarvDialogRtk.h>

#include <string>

namespace qvkui {

CHxText Utf8Text(const std::string& s);
// A text of the plug-in's string table by its name ("IDS_...").
CHxText BundleText(const char* name);
std::string Utf8Of(const CHxText& text);
// The item's text as UTF-8 (empty for none).
std::string ItemUtf8(TarvRtkItem item);
// The field's text as UTF-8 in out, read through a buffer that is wiped; a lone surrogate
// becomes U+FFFD.
void ReadSecret(TarvRtkItem field, osutil::SecretBytes& out);
void EmptyField(TarvRtkItem field);
// Sets the item's text to the UTF-8 text.
void SetItemUtf8(TarvRtkItem item, const std::string& text);
// A check box's or radio button's value, read and set.
bool ItemOn(TarvRtkItem item);
void SetItemOn(TarvRtkItem item, bool on);
// Reports the exception being handled (call only inside a catch clause); a failure of the
// report itself is dropped.
void ReportQuietly(int32_t line, const char* source);
// Gives the item the string of that name as its tip (its secondary text at index 0).
void SetItemTip(TarvRtkItem item, const char* name);
// Moves the keyboard focus to the item.
void FocusItem(TarvRtkItem item);
// The window that parents a dialog of the context (none without one).
inline TarvUiWindow ParentOf(const CUIContext* context) {
    return context ? context->parent : nullptr;
}

// A host text holding a secret, wiped and destroyed on every way out of a scope.
class WipedText {
public:
    explicit WipedText(const osutil::SecretBytes& secret);
    ~WipedText() { text_.Release(true); }
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    const CHxText& operator*() const { return text_; }

private:
    CHxText text_;
};

} // namespace qvkui
