#include "KsConventions.h"

#include "CHxText.h"
#include "KsCall.h"
#include "KsValues.h"

#include <optional>
#include <vector>

const TarvAtom* KsEventTable::Atoms() {
    // Atoms are the host's: a table made under another host (tests boot several) is remade.
    if (atoms_.empty() || host_ != gCoreHFT.hft) {
        host_ = gCoreHFT.hft;
        std::vector<TarvAtom> atoms;
        for (const auto& [type, name] : names_) {
            atoms.push_back(HX_HOST_CALL("KsEvents", HostAtom(type)));
            atoms.push_back(HX_HOST_CALL("KsEvents", HostAtom(name)));
        }
        atoms.push_back(kTarvNullAtom);
        atoms.push_back(kTarvNullAtom);
        atoms_ = std::move(atoms);
    }
    return atoms_.data();
}

KsEventTable& KsBatchConsoleInitEvents() {
    static KsEventTable table{{"Batch", "Exec"}, {"Console", "Exec"}, {"App", "Init"}};
    return table;
}

KsEventTable& KsSettingsImportEvents() {
    static KsEventTable table{{"Batch", "Exec"}, {"Console", "Exec"}, {"Field", "Mouse Up"}};
    return table;
}

bool KsEventAllowed(TarvKsObject object, KsEventTable& table, int32_t flag) {
    const TarvAtom* atoms = table.Atoms();
    TarvKsContext ctx = KsEntry<TarvKs::ObjectContextProc>(TarvKs::kObjectContext)(object);
    return KsCall([&] {
               return KsEntry<TarvKs::CheckEventProc>(TarvKs::kCheckEvent)(ctx, atoms, flag);
           }) != 0;
}

bool KsIsDead(TarvKsObject object) {
    return object &&
           KsCall([&] {
               return KsEntry<TarvKs::GetPrivateProc>(TarvKs::kGetPrivate)(object, "Dead");
           }) != nullptr;
}

bool KsChecks::Dead(TarvKsBool16& status) const {
    if (!KsIsDead(object)) return false;
    status = RaiseKsError(object, member, args, kTarvKsScriptDead);
    return true;
}

bool KsChecks::Refused(KsEventTable& table, int32_t flag, TarvKsBool16& status) const {
    if (KsEventAllowed(object, table, flag)) return false;
    status = RaiseKsError(object, member, args, kTarvKsScriptNotAllowed);
    return true;
}

namespace {

// What the text rows of a descriptor hold.
std::vector<TarvText> TextsOf(const TarvKsArgDesc* descriptor) {
    std::vector<TarvText> out;
    for (const TarvKsArgDesc* d = descriptor; d->name; ++d)
        out.push_back(d->type == kTarvKsArgText && d->destination
                          ? *static_cast<TarvText*>(d->destination)
                          : nullptr);
    return out;
}

// The member takes the texts the parser made only when the arguments parse: after a failure
// those it stored are freed here.
void FreeStoredTexts(TarvKsArgDesc* descriptor, const std::vector<TarvText>& before) {
    for (size_t i = 0; descriptor[i].name; ++i) {
        if (descriptor[i].type != kTarvKsArgText || !descriptor[i].destination) continue;
        TarvText& t = *static_cast<TarvText*>(descriptor[i].destination);
        if (!t || t == before[i]) continue;
        const CHxText made = CHxText::Adopt(t);
        t = nullptr;
    }
}

} // namespace

bool KsChecks::BadArgs(TarvKsArgDesc* descriptor, TarvKsBool16& status) const {
    const std::vector<TarvText> before = TextsOf(descriptor);
    TarvKsContext ctx = KsEntry<TarvKs::ObjectContextProc>(TarvKs::kObjectContext)(object);
    uint32_t code = 0;
    const char* text = nullptr;
    // A getter of a named argument may throw while the parser reads it: the member then
    // answers 0 and the layer gives the script what the getter threw.
    std::optional<CKs::Context> cx;
    if (ctx) cx.emplace(ctx);
    if (cx) cx->ClearPending();
    const bool parsed = KsCall([&] {
        return KsEntry<TarvKs::ParseArgsProc>(TarvKs::kParseArgs)(descriptor, ctx, args, &code,
                                                                  &text);
    });
    if (cx && cx->Pending()) {
        cx->ClearPending();
        FreeStoredTexts(descriptor, before);
        status = 0;
        return true;
    }
    if (parsed) return false;
    FreeStoredTexts(descriptor, before);
    status = RaiseKsError(object, member, args, code, text);
    return true;
}
