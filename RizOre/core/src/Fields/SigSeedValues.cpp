/*
 * Reads the signing reasons from a field's /SV and whether they may be edited, starting from
 * defaults that stay when an entry is missing.
 */
#include "RizOre/Fields/SigSeedValues.h"

#include "SigUtil.h"

using namespace sig;

void InitSigSeedValues(SigSeedValues& record) {
    record.reasons = CQelObj();
    record.reasonsEditable = 1;
}

void ReadSigSeedValues(SigSeedValues& record, const CQelObj& field) {
    InitSigSeedValues(record);
    if (!IsType(field, kDict)) return;
    CQelObj sv = field.DictGet(A("SV"));
    if (!IsType(sv, kDict)) return;
    CQelObj reasons = sv.DictGet(A("Reasons"));
    if (!IsType(reasons, kArray)) return;
    record.reasons = reasons;
    CQelObj ff = sv.DictGet(A("Ff"));
    // /Ff 12 contains 8 and gives 0; 7 does not and keeps 1.
    if (IsType(ff, kInt)) record.reasonsEditable = (ff.GetInt() & 8) ? 0 : 1;
}
