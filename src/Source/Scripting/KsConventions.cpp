#include "KsConventions.h"

#include "KsCall.h"
#include "KsValues.h"

#include <optional>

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

bool KsChecks::BadArgs(TarvKsArgDesc* descriptor, TarvKsBool16& status) const {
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
        status = 0;
        return true;
    }
    if (parsed) return false;
    status = RaiseKsError(object, member, args, code, text);
    return true;
}
