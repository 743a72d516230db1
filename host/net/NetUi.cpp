// The progress window shown around long network exchanges ("TarvView" entries 230 to 233) and
// the trust manager asked before the document's code reaches an address ("CoreTool" entry
// 300, request kind 3), answered for the scripted user by what the test set.
#include "NetService.h"

#include "core/Host.h"

#include <TarvInetAxesHFT.h>

namespace tarv::host::net {
namespace {

struct UiState {
    bool cancel = false;
    std::vector<ProgressShown> windows;
    // True between Begin and End. Texts and the cancel answer count only then, when windows is
    // sure to have a last element.
    bool open = false;
    int32_t trustAnswer = 1;
    bool trustAskedUser = false;
    std::vector<TrustQuestion> questions;
};

UiState& U() {
    static UiState s;
    return s;
}

// A second Begin without an End adds another record, and the earlier one keeps ended false.
void Begin() {
    U().windows.emplace_back();
    U().open = true;
}
void SetText(const char* text) {
    if (U().open && text) U().windows.back().texts.emplace_back(text);
}
TarvBool32 Cancelled() {
    return U().open && U().cancel ? 1 : 0;
}
void End() {
    if (U().open) U().windows.back().ended = true;
    U().open = false;
}

// Answers 0 for another kind of request or a null record, without noting a question.
int32_t Request(int32_t kind, void* record) {
    if (kind != TarvToolRequest::kURLAccess || !record) return 0;
    auto* r = static_cast<TarvURLAccessRequest*>(record);
    // The size is tested before the other fields are read, since a shorter record may not have
    // them.
    if (r->size < sizeof(TarvURLAccessRequest)) Host::Get().Raise(0x40000001u);
    U().questions.push_back(TrustQuestion{r->url ? r->url : "", r->prompt ? r->prompt : "",
                                          r->askUser != 0});
    // Set only when the request allowed asking the user; otherwise the field is left as the caller
    // had it.
    if (r->askUser && U().trustAskedUser) r->userAnswered = 1;
    return U().trustAnswer;
}

void Install(Host& h) {
    // Drops the answers set for the host before, so a test sets its own after building the host.
    // Until then the trust manager allows everything.
    U() = UiState();
    h.Define<&Begin>("TarvView", TarvUiProgress::kBegin);
    h.Define<&SetText>("TarvView", TarvUiProgress::kSetText);
    h.Define<&Cancelled>("TarvView", TarvUiProgress::kCancelled);
    h.Define<&End>("TarvView", TarvUiProgress::kEnd);
    h.Define<&Request>("CoreTool", TarvToolRequest::kRequest);
}

const HostModule module("Network progress and trust", &Install);

} // namespace

void SetProgressCancel(bool cancel) {
    U().cancel = cancel;
}
const std::vector<ProgressShown>& ProgressWindows() {
    return U().windows;
}
void SetTrustAnswer(int32_t answer, bool askedUser) {
    U().trustAnswer = answer;
    U().trustAskedUser = askedUser;
}
const std::vector<TrustQuestion>& TrustQuestions() {
    return U().questions;
}

// Both settings are lost when a host is built, so this has to be called afterwards.
void SetOnlineAccess(bool online) {
    SetOnline(online);
    SetTrustAnswer(online ? 1 : 0, false);
}

} // namespace tarv::host::net
