#include "HostTexts.h"

#include "core/Host.h"
#include "core/PluginObjects.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

struct TarvTextRec {
    std::u16string units;
    // The 8-bit forms handed out, made on the first borrow (most texts are never borrowed).
    std::unique_ptr<std::map<int64_t, std::string>> borrowed;
    tarv::host::Maker maker;
    bool held = false; // by a cabinet
};

namespace tarv::host::text {
namespace {

// The live texts.  A handle names a slot and the slot's generation, so that each call costs
// the same however many texts live, and a destroyed text's handle stays unknown when its slot
// holds a new text.
class TextSlots {
public:
    TarvText Add(std::unique_ptr<TarvTextRec> rec) {
        uint32_t at;
        if (free_.empty()) {
            at = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        } else {
            at = free_.back();
            free_.pop_back();
        }
        Slot& s = slots_[at];
        s.rec = std::move(rec);
        ++count_;
        return reinterpret_cast<TarvText>((uint64_t{s.generation} << 32) | (at + uint64_t{1}));
    }
    TarvTextRec* Get(TarvText text) const {
        const auto bits = reinterpret_cast<uint64_t>(text);
        const uint64_t at = (bits & 0xFFFFFFFFu) - 1;
        if (!text || at >= slots_.size()) return nullptr;
        const Slot& s = slots_[at];
        return s.rec && s.generation == bits >> 32 ? s.rec.get() : nullptr;
    }
    void Erase(TarvText text) {
        const auto at = static_cast<uint32_t>((reinterpret_cast<uint64_t>(text) & 0xFFFFFFFFu) - 1);
        Slot& s = slots_[at];
        s.rec.reset();
        ++s.generation;
        free_.push_back(at);
        --count_;
    }
    size_t Size() const { return count_; }
    template <class F> void ForEach(F f) const {
        for (const Slot& s : slots_)
            if (s.rec) f(*s.rec);
    }
    void Clear() {
        slots_.clear();
        free_.clear();
        count_ = 0;
    }

private:
    struct Slot {
        std::unique_ptr<TarvTextRec> rec;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t count_ = 0;
};

TextSlots& Live() {
    static TextSlots live;
    return live;
}

template <class S> void Zero(S& s) {
    volatile auto* p = s.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
}

void Wipe(TarvTextRec& t) {
    Zero(t.units);
    if (t.borrowed)
        for (auto& [key, bytes] : *t.borrowed)
            Zero(bytes);
}

TarvTextRec& Rec(TarvText text) {
    TarvTextRec* rec = Live().Get(text);
    if (!rec) Fail(kTarvTextErrParameter);
    return *rec;
}

void ListOwned(std::vector<LeftObject>& out) {
    Live().ForEach([&](const TarvTextRec& rec) {
        if (!rec.held && rec.maker.entry) out.push_back({"text", rec.maker});
    });
}

const ObjectCensus kCensus(&ListOwned);

} // namespace

TarvText NewText(std::u16string units) {
    auto rec = std::make_unique<TarvTextRec>();
    rec->units = std::move(units);
    rec->maker = MakerNow();
    return Live().Add(std::move(rec));
}

TarvText DupText(TarvText text) {
    return NewText(Units(text));
}

void DestroyText(TarvText text) {
    if (!text) return;
    Wipe(Rec(text));
    Live().Erase(text);
}

bool IsText(TarvText text) {
    return Live().Get(text) != nullptr;
}

const std::u16string& Units(TarvText text) {
    return Rec(text).units;
}

void SetUnits(TarvText text, std::u16string units) {
    // The old characters may have been a secret.
    TarvTextRec& t = Rec(text);
    Wipe(t);
    t.borrowed.reset();
    t.units = std::move(units);
}

void HoldText(TarvText text) {
    Rec(text).held = true;
}

size_t LiveTexts() {
    return Live().Size();
}

void ResetTexts() {
    Live().Clear();
}

const std::string& Borrow(TarvText text, int64_t key, std::string bytes) {
    // The text has not changed since an earlier borrow of the same form: keep that one, so
    // that its pointer stays valid.
    TarvTextRec& t = Rec(text);
    bytes.append(2, '\0');
    if (!t.borrowed) t.borrowed = std::make_unique<std::map<int64_t, std::string>>();
    auto [it, fresh] = t.borrowed->try_emplace(key, std::move(bytes));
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
