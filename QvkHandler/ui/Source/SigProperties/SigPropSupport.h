// Small helpers of the signature properties dialog: the signer's name from the verification
// session, the results cabinet or the signature dictionary; a date for display; the test of a
// build-properties dictionary for pre-release builds; and the searches over a certificate graph
// for a signer whose identity rests on one self-signed certificate.  The name and date helpers
// start from the text of "IDS_NOT_AVAILABLE" and let no exception out, whatever its kind; the
// chain searches do.
#pragma once
#include "CHxCab.h"
#include "CHxDate.h"
#include "CHxText.h"
#include "CQelObj.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/Sessions.h>

#include <cstdint>
#include <string>

class SigPropDialogImpl;

// Object-layer types (the object layer's type entry).
enum : int32_t {
    kQelNull = 0,
    kQelInt = 1,
    kQelFixed = 2,
    kQelBool = 3,
    kQelName = 4,
    kQelString = 5,
    kQelDict = 6,
    kQelArray = 7,
    kQelStream = 8,
};

// The plug-in's string of that name ("IDS_..."); an empty text when it has none.
CHxText SigPropStr(const char* name);
// The atom's name ("" for the null atom or an unknown one).
std::string SigPropAtomText(TarvAtom atom);
// Whether the XFA forms layer is there (its table, and its presence entry answering true).
bool SigPropHasXFA();
// The text of "IDS_NOT_AVAILABLE".
CHxText SigProp_NotAvailable();
bool SigProp_IsNotAvailable(const CHxText& text);

// The short display name of the subject of the session's signer certificate.
CHxText& SigProp_SessionSignerName(CHxText& out, const HxPKI::IBaseSession* session);
// The cabinet's "Name".
CHxText& SigProp_CabSignerName(CHxText& out, const CHxCab* results);
// The session's name, else the cabinet's; else the signature dictionary's /Name.
CHxText& SigProp_GetSignerName(CHxText& out, const SigPropDialogImpl& dialog);
// The date as the host writes it in its general form, "/" after the year and the month.
CHxText& SigProp_DateText(CHxText& out, const CHxDate* date);
// A dictionary enumeration's callback: 0 (stop) for a name key whose value is a dictionary
// with /PreRelease true.
int32_t SigProp_IsNotPreRelease(TarvQelObj key, TarvQelObj value, void* clientData);

// The first chain of [first, last) with at most limit links (a clone of last for none); the
// non-empty variant skips chains without links.
HxPKI::ChainIterator FindShortChain(const HxPKI::ChainIterator& first,
                                    const HxPKI::ChainIterator& last, uint32_t limit);
HxPKI::ChainIterator FindShortNonEmptyChain(const HxPKI::ChainIterator& first,
                                            const HxPKI::ChainIterator& last, uint32_t limit);
// Whether a chain of one self-signed certificate stands among the graph's (trusted) chains.
bool HasSelfSignedSingleChain(HxPKI::ICertGraph& graph);
bool HasSelfSignedSingleTrustedChain(HxPKI::ICertGraph& graph);
// Whether a chain of [first, last) is trusted at its end certificate itself (its trusted link
// nearest the end is the last link), however far it goes on beyond it.
bool HasDirectlyTrustedChain(HxPKI::ChainIterator first, const HxPKI::ChainIterator& last);
