// Choosing the attribute certificates a digital ID signs with: the certificates stored in the
// ID's settings record and those the directories know for it, one row each, marked used or
// not; more are added from "atz" files.  The record changes only on OK.
#pragma once
#include <RizOreDialogs/UIContext.h>

#include "CHxCab.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <functional>
#include <vector>

constexpr int32_t kChooseAttributeCertsResource = 20170; // "rtkChooseAttributeCerts"

// Runs the dialog over the ID's settings record.  On OK the record holds the used
// certificates under "SelectedAttributeCerts" and the others under "OtherAttributeCerts",
// each numbered "0", "1", ... in list order, and the answer is true; the caller saves the
// record.  Cancel, or a failure while the dialog runs, leaves the record as it was.
bool ChooseAttributeCerts(const CUIContext& context, const HxCrypt::CCert& holder, CHxCab& record);

// The DER of the attribute certificates the directories hold for a holder certificate.
using AttrCertDirectorySearch =
    std::function<std::vector<HxUtil::CMemBlob>(const HxCrypt::CCert& holder)>;
// Puts a search in place of the directory providers of a new PKI context (empty: those).
void SetAttrCertDirectorySearch(AttrCertDirectorySearch search);
