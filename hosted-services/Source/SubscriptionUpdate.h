// The offer to update the subscription of the online policy service: shown in place of the
// error dialog when the configured policy server is the online service and it refuses an
// operation for the subscription (a rights-management error of code 1296).
#pragma once
#include <cstdint>
#include <memory>

class CRtkRmxAuthOrvaneUpdateSubscription {
public:
    CRtkRmxAuthOrvaneUpdateSubscription();
    ~CRtkRmxAuthOrvaneUpdateSubscription();
    CRtkRmxAuthOrvaneUpdateSubscription(const CRtkRmxAuthOrvaneUpdateSubscription&) = delete;
    CRtkRmxAuthOrvaneUpdateSubscription&
    operator=(const CRtkRmxAuthOrvaneUpdateSubscription&) = delete;

    // Runs the dialog modally; OK opens the subscription page.  Answers the item that ended it.
    int32_t DoModal(int32_t flags);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Gives the error reporter the offer (installed at start-up, withdrawn at unload).
void InstallSubscriptionUpdate();
void RemoveSubscriptionUpdate();
