// How the signature properties dialogs open the certificate viewer: on a graph of the
// validation, or on a certificate whose chains the viewer builds, at a page (1 the summary,
// 0x20 the legal notice) with the trust flags its Trust tab may edit (96 for a signature, 98
// for a certification).
#pragma once
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/Context.h>
#include <HxPKI/Sessions.h>
#include <HxUtil/MemBlob.h>

#include <TarvBase.h>

#include <cstdint>
#include <memory>

// The session's graph built and validated again (into built) with the requirements of the
// session's preferences; the chain that stands for it.  built stays null for a session without
// a graph or preferences, or a graph without chains.
HxPKI::ChainIterator SigPropRebuiltGraph(HxPKI::Context& context, HxPKI::IBaseSession& session,
                                         std::unique_ptr<HxPKI::ICertGraph>& built);
// The graph as it stands, designated shown first (the graph's end of chains: none).
void SigPropShowGraph(HxPKI::ICertGraph& graph, HxUtil::CIterator<HxPKI::ICertChain> designated,
                      uint32_t page, uint32_t option);
// The session's graph rebuilt as above, its standing chain shown first; nothing opens when
// there is no graph to show.
void SigPropShowSessionChain(HxPKI::IBaseSession& session, uint32_t page, uint32_t option);
// The DER certificate, its chains built over the numbered certificates cabinet too (null:
// none); an empty one opens nothing.
void SigPropShowCertificate(const HxUtil::CMemBlob& der, TarvCab certificates, uint32_t page,
                            uint32_t option);
