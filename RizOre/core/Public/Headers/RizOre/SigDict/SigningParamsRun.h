// The run of the signing-parameters dialog: shown modally from its resource in the plug-in's
// resource context; an error the dialog recorded is shown once it has closed without being
// confirmed.
#pragma once
#include "CHxText.h"

#include <cstdint>

// What the run needs of the signing-parameters dialog.
class IGetSigningParamsDlg {
public:
    virtual ~IGetSigningParamsDlg() = default;
    // Shows the dialog modally from the resource (name and id) for the plug-in's reference;
    // answers its end code.
    virtual int32_t ShowModal(const char* resource, int32_t id, void* pluginRef) = 0;
    // The error the dialog recorded, 0 for none.
    virtual uint32_t RecordedError() = 0;
    // The "AppearanceFilter" entry of the signature's seed-value settings; false when there
    // is none.
    virtual bool AppearanceFilter(CHxText& out) = 0;
};

constexpr const char* kGetSigningParamsResource = "rtkGetSigningParams";
constexpr int32_t kGetSigningParamsId = 20233;

// True when the dialog ended confirmed (1).  Errors while it shows are reported, not passed on.
bool RunGetSigningParams(IGetSigningParamsDlg& dialog);
