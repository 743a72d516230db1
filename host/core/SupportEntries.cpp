// The support table "TarvSupport": memory and table services.
#include "Host.h"

namespace tarv::host {
namespace {

void* Malloc(uint32_t size) {
    return Host::Get().Alloc(size);
}
void* Realloc(void* block, uint32_t size) {
    return Host::Get().Realloc(block, size);
}
void Free(void* block) {
    Host::Get().Free(block);
}
TarvHFTServer HFTServerNew(const char* name, TarvCallback provider, void*, void*) {
    return Host::Get().NewServer(name, provider);
}
TarvHFT HFTNew(TarvHFTServer server, uint32_t count) {
    return Host::Get().NewServerTable(server, count);
}
void HFTReplaceEntry(TarvHFT hft, uint32_t entry, TarvCallback cb, uint32_t) {
    Host::Get().ReplaceEntry(hft, entry, cb);
}
uint32_t HFTIsValid(TarvHFT hft) {
    return Host::Get().IsValid(hft) ? 1 : 0;
}
uint32_t HFTGetVersion(TarvHFT hft) {
    return Host::Get().VersionOf(hft);
}
TarvHFT HFTNewEx(TarvHFTServer server, const TarvHFTData* data) {
    return Host::Get().NewServerTableEx(server, data);
}

void Install(Host& h) {
    using namespace TarvSupport;
    h.Define<&Malloc>("TarvSupport", kMalloc);
    h.Define<&Realloc>("TarvSupport", kRealloc);
    h.Define<&Free>("TarvSupport", kFree);
    h.Define<&HFTServerNew>("TarvSupport", kHFTServerNew);
    h.Define<&HFTNew>("TarvSupport", kHFTNew);
    h.Define<&HFTReplaceEntry>("TarvSupport", kHFTReplaceEntry);
    h.Define<&HFTIsValid>("TarvSupport", kHFTIsValid);
    h.Define<&HFTGetVersion>("TarvSupport", kHFTGetVersion);
    h.Define<&HFTNewEx>("TarvSupport", kHFTNewEx);
}

const HostModule module("TarvSupport", &Install);

} // namespace
} // namespace tarv::host
