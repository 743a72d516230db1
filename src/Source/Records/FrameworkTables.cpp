// The broker's interfaces as the client looks them up: short names and exported names.
#include "Framework.h"

#include <iterator>

namespace {

const FybProcPair kFilter[] = {
    {"NewNullDataSink", "FybFilterNewNullDataSinkV2Proc"},
    {"NewClientDataSink", "FybFilterNewClientDataSinkV2Proc"},
    {"NewIdentityFilter", "FybFilterNewIdentityFilterV2Proc"},
    {"NewClientFilter", "FybFilterNewClientFilterV2Proc"},
    {"NewFilterJPEG", "FybFilterNewFilterJPEGV2Proc"},
    {"AddRef", "FybFilterAddRefV2Proc"},
    {"Release", "FybFilterReleaseProc"},
    {"Write", "FybFilterWriteV2Proc"},
    {"IsFilter", "FybFilterIsFilterProc"},
    {"Close", "FybFilterCloseProc"},
    {"GetPostScriptFilter", "FybFilterGetPostScriptFilterProc"},
    {"SetDataSink", "FybFilterSetDataSinkV2Proc"},
    {"PeekTarget", "FybFilterPeekTargetProc"},
    {"SetImageParameters", "FybFilterJPEGSetImageParametersProc"},
    {"SetCompressionParameters", "FybFilterJPEGSetCompressionParametersProc"},
    {"GetChainState", "FybFilterGetChainStateV2Proc"},
    {"ResetChainState", "FybFilterResetChainStateProc"},
};

const FybProcPair kSharedBuff[] = {
    {"NewBuffer", "FybSharedBuffNewBufferV2Proc"}, {"DeleteUnowned", "FybSharedBuffDelUnownedProc"},
    {"AddRef", "FybSharedBuffAddRefProc"},         {"Release", "FybSharedBuffReleaseProc"},
    {"GetBuffer", "FybSharedBuffGetBufferProc"},   {"GetSize", "FybSharedBuffGetSizeProc"},
};

const FybProcPair kContainer[] = {
    {"NewFullContainer", "FybNewFullContainerV5Proc"},
    {"NewContainer", "FybNewContainerV2Proc"},
    {"CloneContainer", "FybCloneContainerProc"},
    {"AddRef", "FybAddRefContainerV2Proc"},
    {"Release", "FybReleaseContainerProc"},
    {"DecrementWithoutDelete", "FybDecrementWithoutDeleteProc"},
    {"DeleteUnownedContainer", "FybDeleteUnownedContainerProc"},
    {"RegisterInterface", "FybRegisterInterfaceV2Proc"},
    {"RegisterInstance", "FybRegisterInstanceV2Proc"},
    {"GetMethod", "FybGetMethodV3Proc"},
    {"GetParentMethod", "FybGetParentMethodV2Proc"},
    {"GetInstance", "FybGetInstanceProc"},
    {"NGetInstance", "FybNGetInstanceProc"},
    {"GetSignature", "FybGetSignatureProc"},
    {"DebugGetRefCountAddr", "FybGetRefCountAddrProc"},
    {"GetOffsetToPrimaryInstance", "FybGetOffsetToPrimaryInstProc"},
};

const FybProcPair kMemory[] = {
    {"Alloc", "FybMemAllocProc"},
    {"Realloc", "FybMemReallocProc"},
    {"Free", "FybMemFreeProc"},
    {"GetBlockSize", "FybMemGetBlockSizeProc"},
};

const FybProcPair kError[] = {
    {"NewError", "FybNewErrorProc"},
    {"GetCoreError", "FybGetCoreErrorProc"},
    {"AddRef", "FybErrorAddRefProcV2"},
    {"Release", "FybErrorReleaseProc"},
    {"GetErrorMessage", "FybErrorGetMessageProc"},
    {"GetComponent", "FybErrorGetComponentProc"},
    {"GetID", "FybErrorGetIDProc"},
    {"GetErrorInfo", "FybGetErrorInfoProc"},
};

const FybProcPair kCache[] = {
    {"NewCacheID", "FybCacheNewCacheIDProc"},
    {"AddRef", "FybCacheAddRefProc"},
    {"Release", "FybCacheReleaseProc"},
    {"Attach", "FybCacheAttachProcV2"},
    {"Add", "FybCacheAddProc"},
    {"UpdateCost", "FybCacheUpdateCostProc"},
    {"ReturnCost", "FybCacheReturnCostProc"},
    {"MarkNoPurge", "FybCacheMarkNoPurgeProcV2"},
    {"MarkPurge", "FybCacheMarkPurgeProc"},
    {"GetCacheTime", "FybCacheGetCacheTimeProc"},
    {"CurrentCacheSize", "FybCurrentCacheSizeProc"},
    {"NewCachePurge", "FybCacheNewCachePurgeProc"},
    {"PurgeNextBlock", "FybCachePurgeNextBlockProc"},
    {"DeleteCachePurge", "FybCacheDeleteCachePurgeProc"},
    {"PurgeAllStaticCaches", "FybCachePurgeAllStaticCachesProc"},
    {"AddClientPurge", "FybCacheAddRemoveClientPurgeProcV2"},
    {"RemoveClientPurge", "FybCacheAddRemoveClientPurgeProcV2"},
    {"NewCacheSet", "FybCacheNewCacheSetProc"},
    {"AddRefCacheSet", "FybCacheAddRefCacheSetProc"},
    {"DeleteCacheSet", "FybCacheDeleteCacheSetProc"},
    {"SearchForID", "FybCacheSearchForIDProc"},
    {"RemoveID", "FybCacheRemoveIDProc"},
    {"RemoveIDs", "FybCacheRemoveIDsProc"},
};

const FybProcPair kString[] = {
    {"NewStringAtom", "FybNewStringAtomProc"},
    {"DeleteStringAtom", "FybDeleteStringAtomProc"},
    {"GetCString", "FybGetCStringProc"},
    {"AddRef", "FybAddRefStringAtomProc"},
};

// One table per pair list.
template <const auto& Pairs> FybInterfaceTable& Table(const char* name) {
    constexpr size_t n = std::size(Pairs);
    static void* procs[n] = {};
    static FybInterfaceTable t{name, Pairs, n, procs};
    return t;
}

} // namespace

const FybProcPair kFybDataBlockStreamMethods[2] = {
    {"GetNextBlock", "FybDataBlockStreamGetNextBlockProc"},
    {"Rewind", "FybDataBlockStreamRewindProc"}};
const FybProcPair kFybSizedDataStoreMethods[1] = {{"GetSize", "FybSizedDataStoreGetSizeProc"}};
const FybProcPair kFybDataStoreMethods[1] = {{"GetBlock", "FybDataStoreGetBlockProcV2"}};

FybInterfaceTable& FybFilterInterface() {
    return Table<kFilter>("FybFilterInterface");
}
FybInterfaceTable& FybSharedBuffInterface() {
    return Table<kSharedBuff>("FybSharedBuffInterface");
}
FybInterfaceTable& FybContainerInterface() {
    return Table<kContainer>("FybContainerInterface");
}
FybInterfaceTable& FybMemoryInterface() {
    return Table<kMemory>("FybMemoryInterface");
}
FybInterfaceTable& FybErrorInterface() {
    return Table<kError>("FybErrorInterface");
}
FybInterfaceTable& FybCacheInterface() {
    return Table<kCache>("FybCacheInterface");
}
FybInterfaceTable& FybStringInterface() {
    return Table<kString>("FybStringInterface");
}
