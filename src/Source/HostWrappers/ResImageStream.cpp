#include "ResImageStream.h"

#include "CResContext.h"
#include "HostStrings.h"

#include <HostAccess.h>

#include <algorithm>

namespace {

TarvResHandle LoadPluginImage(int16_t number) {
    int16_t file = GetPluginResourceMap();
    if (file <= 0 || !gMacintoshHFT.hft) return nullptr;
    StTarvResourceContext context(file);
    return HostEntry<TarvMacRes::Get1ResourceProc>(gMacintoshHFT, TarvMacRes::kGet1Resource)(
        kResTypePNGImage, number);
}

} // namespace

const TarvProcStreamRec kResourceStreamRecord = {
    sizeof(TarvProcStreamRec), &ResourceStreamRead, &ResourceStreamRelease, nullptr, nullptr,
    0x400};

int32_t ResourceStreamRead(void* buffer, int32_t count, void* state) {
    auto* s = static_cast<ResourceStreamState*>(state);
    if (!s->opened) {
        s->resource = LoadPluginImage(s->resourceNumber);
        s->offset = 0;
        s->size = s->resource ? static_cast<uint32_t>(HostEntry<TarvMacRes::GetHandleSizeProc>(
                                    gMacintoshHFT, TarvMacRes::kGetHandleSize)(s->resource))
                              : 0;
        s->opened = 1;
    }
    const uint32_t n = std::min(static_cast<uint32_t>(count), s->size - s->offset);
    if (n >= 1) {
        SafeMemmove(buffer, *s->resource + s->offset, static_cast<int32_t>(n));
        s->offset += n;
    }
    return static_cast<int32_t>(n);
}

void ResourceStreamRelease(void* state) {
    HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(state);
}

TarvStream OpenResourceImageStream(int16_t number) {
    auto* state = static_cast<ResourceStreamState*>(HostEntry<TarvSupport::MallocProc>(
        gTarvSupportHFT, TarvSupport::kMalloc)(sizeof(ResourceStreamState)));
    if (!state) return nullptr;
    state->resourceNumber = number;
    state->opened = 0;
    return HostEntry<TarvFiles::ProcStreamProc>(gTarvSupportHFT,
                                                      TarvFiles::kProcStream)(
        &kResourceStreamRecord, state);
}
