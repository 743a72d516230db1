#include "HostTexts.h"

#include "core/Host.h"
#include "core/PluginObjects.h"

#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

struct TarvTextRec {
    std::u16string units;
    std::map<int64_t, std::string> borrowed;
    tarv::host::Maker maker;
    bool held = false; // by a cabinet
};

namespace tarv::host::text {
namespace {

std::unordered_map<TarvText, std::unique_ptr<TarvTextRec>>& Live() {
    static std::unordered_map<TarvText, std::unique_ptr<TarvTextRec>> live;
    return live;
}

template <class S> void Zero(S& s) {
    volatile auto* p = s.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
}

void Wipe(TarvTextRec& t) {
    Zero(t.units);
    for (auto& [key, bytes] : t.borrowed)
        Zero(bytes);
}

TarvTextRec& Rec(TarvText text) {
    auto it = Live().find(text);
    if (it == Live().end()) Fail(kTarvTextErrParameter);
    return *it->second;
}

void ListOwned(std::vector<LeftObject>& out) {
    for (auto& [handle, rec] : Live())
        if (!rec->held && rec->maker.entry) out.push_back({"text", rec->maker});
}

const ObjectCensus kCensus(&ListOwned);

} // namespace

TarvText NewText(std::u16string units) {
    auto rec = std::make_unique<TarvTextRec>();
    rec->units = std::move(units);
    rec->maker = MakerNow();
    TarvText handle = rec.get();
    Live().emplace(handle, std::move(rec));
    return handle;
}

TarvText DupText(TarvText text) {
    return NewText(Units(text));
}

void DestroyText(TarvText text) {
    if (!text) return;
    auto it = Live().find(text);
    if (it == Live().end()) Fail(kTarvTextErrParameter);
    Wipe(*it->second);
    Live().erase(it);
}

bool IsText(TarvText text) {
    return text && Live().count(text) != 0;
}

const std::u16string& Units(TarvText text) {
    return Rec(text).units;
}

void SetUnits(TarvText text, std::u16string units) {
    // The old characters may have been a secret.
    TarvTextRec& t = Rec(text);
    Wipe(t);
    t.borrowed.clear();
    t.units = std::move(units);
}

void HoldText(TarvText text) {
    Rec(text).held = true;
}

size_t LiveTexts() {
    return Live().size();
}

void ResetTexts() {
    Live().clear();
}

const std::string& Borrow(TarvText text, int64_t key, std::string bytes) {
    // The text has not changed since an earlier borrow of the same form: keep that one, so
    // that its pointer stays valid.
    TarvTextRec& t = Rec(text);
    bytes.append(2, '\0');
    auto [it, fresh] = t.borrowed.try_emplace(key, std::move(bytes));
    if (!fresh) Zero(bytes);
    return it->second;
}

void WipeText(TarvText text) {
    SetUnits(text, {});
}

void Fail(uint32_t code) {
    Host::Get().Raise(code);
}

std::string_view ArgBytes(const void* p, int32_t count) {
    if (count < 0 || (count > 0 && !p)) Fail(kTarvTextErrParameter);
    return {static_cast<const char*>(p), static_cast<size_t>(count)};
}

char* HostCopy(std::string_view bytes) {
    auto* p = static_cast<char*>(Host::Get().Alloc(static_cast<uint32_t>(bytes.size() + 2)));
    if (!p) return nullptr;
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    p[bytes.size()] = p[bytes.size() + 1] = 0;
    return p;
}

} // namespace tarv::host::text
