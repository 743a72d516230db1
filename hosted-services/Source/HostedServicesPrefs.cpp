#include "HostedServicesPrefs.h"

CHostedServicesPrefs& GetHostedServicesPrefs() {
    static CHostedServicesPrefs* prefs = new CHostedServicesPrefs(); // kept for the process
    return *prefs;
}
