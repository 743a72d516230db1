// The preference objects of the sub-plug-ins.  The first three also read the values an
// administrator locked in the section "FeatureLockdown".
#pragma once
#include "CPrefsCab.h"

#include <cstdint>

class CRizOrePrefs : public CPrefsCab {
public:
    CRizOrePrefs() : CPrefsCab("Security"), lockDown_("FeatureLockdown") {}
    const CPrefsCab& LockDown() const { return lockDown_; }

private:
    CPrefsCab lockDown_;
    int32_t reserved_ = 0;
};

class CQvkHandlerPrefs : public CPrefsCab {
public:
    CQvkHandlerPrefs() : CPrefsCab("Security"), lockDown_("FeatureLockdown") {}
    const CPrefsCab& LockDown() const { return lockDown_; }

private:
    CPrefsCab lockDown_;
};

class CRmxPrefs : public CPrefsCab {
public:
    CRmxPrefs() : CPrefsCab("Security"), lockDown_("FeatureLockdown") {}
    const CPrefsCab& LockDown() const { return lockDown_; }

private:
    int32_t reserved_ = 0;
    CPrefsCab lockDown_;
};

class CSecPolicyPrefs : public CPrefsCab {
public:
    CSecPolicyPrefs() : CPrefsCab("Security") {}
};

class CHostedServicesPrefs : public CPrefsCab {
public:
    CHostedServicesPrefs() : CPrefsCab("HostedServices") {}
};
