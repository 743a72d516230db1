#include "PluginUtilsIdStatus.h"

#include "StringTable.h"

#include <string>

namespace {

struct IdLevel {
    const char* text;
    int32_t id;
    const char* kind[3]; // message names of kinds 8, 9 and 10; null: none
};

const IdLevel kLevels[14] = {
    {"kIdUnknown",
     1,
     {"IDS_SigValIdPropUnknown", "IDS_SigValIdDSAVUnknown", "IDS_SigValIdDSTTUnknown"}},
    {"kIdTrouble",
     1,
     {"IDS_SigValIdPropTrouble", "IDS_SigValIdDSAVTrouble", "IDS_SigValIdDSTTTrouble"}},
    {"kIdInvalid",
     2,
     {"IDS_SigValIdPropCertInvalid", "IDS_SigValIdDSAVCertInvalid", "IDS_SigValIdDSTTCertInvalid"}},
    {"kIdNotTimeValid",
     1,
     {"IDS_SigValIdPropNotTimeValid", "IDS_SigValIdDSAVNotTimeValid",
      "IDS_SigValIdDSTTNotTimeValid"}},
    {"kIdRevoked",
     2,
     {"IDS_SigValIdPropRevoked", "IDS_SigValIdDSAVRevoked", "IDS_SigValIdDSTTRevoked"}},
    {"kIdUntrustedRoot",
     1,
     {"IDS_SigValIdPropUntrustedRoot", "IDS_SigValIdDSAVUntrustedRoot",
      "IDS_SigValIdDSTTUntrustedRoot"}},
    {"kIdBrokenChain",
     1,
     {"IDS_SigValIdPropInvalid", "IDS_SigValIdDSAVBrokenChain", "IDS_SigValIdDSTTBrokenChain"}},
    {"kIdPathLenConstraint",
     2,
     {"IDS_SigValIdPropInvalid", "IDS_SigValIdDSAVPathLenConstraint",
      "IDS_SigValIdDSTTPathLenConstraint"}},
    {"kIdCriticalExtension",
     1,
     {"IDS_SigValIdPropInvalid", "IDS_SigValIdDSAVCritExtension", "IDS_SigValIdDSTTCritExtension"}},
    {"kIdJustSigned",
     4,
     {"IDS_SigValIdPropIsSelf", "IDS_SigValIdDSAVIsSelf", "IDS_SigValIdDSTTIsSelf"}},
    {"kIdIsSelf", 4, {"IDS_SigValIdPropIsSelf", "IDS_SigValIdDSAVIsSelf", nullptr}},
    {"kIdAssumedValid",
     4,
     {"IDS_SigValIdPropAssumedValid", "IDS_SigValIdDSAVAssumedValid",
      "IDS_SigValIdDSTTAssumedValid"}},
    {"kIdValid", 4, {"IDS_SigValIdPropValid", "IDS_SigValIdDSAVValid", nullptr}},
    {"kIdRevocationUnknown",
     1,
     {"IDS_SigValIdPropAssumedValid", "IDS_SigValIdDSAVAssumedValid",
      "IDS_SigValIdDSTTAssumedValid"}},
};

int32_t Level(int32_t level) {
    return level < 0 || level > 13 ? 0 : level;
}

constexpr const char* kReasonKey = "idPrivReason";

// The message name of kind 8, 9 or 10 for the cabinet: its reason's when it has one.
std::string MessageName(const CHxCab& cab, int32_t kind) {
    if (!cab.IsEmpty() && cab.HasKey(kReasonKey)) {
        const char* reason = cab.GetString(kReasonKey);
        if (reason && *reason) return reason;
    }
    const char* name = kLevels[Level(GetIdPrivProperty(cab))].kind[kind - 8];
    return name ? name : "";
}

TarvText LoadMessage(const std::string& name) {
    CHxText text;
    if (!name.empty()) text.LoadString(static_cast<uint16_t>(StringTableNumber(name.c_str())));
    TarvText out = text.Handover();
    return out;
}

} // namespace

void SetDigestProperty(CHxCab& cab, int32_t number) {
    if (!cab.IsEmpty()) cab.PutInt("digest", number);
}

void SetIdProperty(CHxCab& cab, int32_t number) {
    if (!cab.IsEmpty()) cab.PutInt("id", number);
}

void SetIdPrivProperty(CHxCab& cab, int32_t level) {
    if (cab.IsEmpty()) return;
    const IdLevel& l = kLevels[Level(level)];
    cab.PutInt("idPriv", static_cast<int32_t>(&l - kLevels));
    cab.PutString("idPrivText", l.text);
    SetIdProperty(cab, l.id);
    if (cab.HasKey(kReasonKey)) cab.RemoveKey(kReasonKey);
}

void SetIdPrivReason(CHxCab& cab, const char* reason) {
    if (!cab.IsEmpty()) cab.PutString(kReasonKey, reason);
}

int32_t GetIdPrivProperty(const CHxCab& cab) {
    return cab.IsEmpty() ? 0 : cab.GetInt("idPriv", 0);
}

void SetTrustFlagsProperty(CHxCab& cab, int32_t flags) {
    if (!cab.IsEmpty()) cab.PutInt("trustFlags", flags);
}

int32_t GetTrustFlagsProperty(const CHxCab& cab) {
    return cab.IsEmpty() ? 0 : cab.GetInt("trustFlags", 0);
}

TarvText GetIdPrivMessage(const CHxCab& cab, int32_t kind) {
    if (kind < 8 || kind > 10) return nullptr;
    try {
        return LoadMessage(MessageName(cab, kind));
    } catch (...) {
        return nullptr;
    }
}

TarvText GetIdPrivReasonMessage(const CHxCab& cab) {
    try {
        if (cab.IsEmpty() || !cab.HasKey(kReasonKey)) return nullptr;
        return LoadMessage(MessageName(cab, 9));
    } catch (...) {
        return nullptr;
    }
}
