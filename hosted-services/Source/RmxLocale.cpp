#include "RmxLocale.h"

#include "AggHost.h"
#include "CPrefsCab.h"

#include <TarvViewLanguageHFT.h>

#include <cstring>

bool IsSupportedRmxLocale() {
    TarvViewLanguage::LanguageRecord record{};
    record.size = sizeof record;
    record.kind = 3;
    CAgg::host::Call<TarvViewLanguage::GetLanguageRecordProc>(gTarvViewHFT, TarvViewLanguage::kGetLanguageRecord,
                                                             &record);
    record.text[sizeof record.text - 1] = 0;
    for (const char* code : {"en-us", "fr-fr", "de-de", "ja-jp"})
        if (!std::strcmp(record.text, code)) return true;
    return false;
}

TarvText NewRmxServerURLText() {
    return CPrefsCab("Security").GetText("Rmx:ServerURL");
}
