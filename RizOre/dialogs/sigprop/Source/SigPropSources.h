// The signatures the single-page properties dialog reads: one of the appearance layer (a
// field of an open document, CDSSig) and one of the signature layer (CQelSigData).
#pragma once
#include "RizOreDialogs/SigPropSinglePage.h"

#include <memory>

class CDSSig;
class CQelSigData;

std::unique_ptr<ISigPropSource> MakeFieldSigSource(CDSSig& sig);
std::unique_ptr<ISigPropSource> MakeDataSigSource(CQelSigData& sig);
