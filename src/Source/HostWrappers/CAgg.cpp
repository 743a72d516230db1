/*
 * Hands the clipboard data back to the host for destruction when its wrapper ends.
 */
#include "CAgg.h"

#include <HostAccess.h>
#include <TarvPDModelHFT.h>

namespace CAgg {

CPDActionClipboardData::~CPDActionClipboardData() {
    HostEntry<TarvPDModel::ActionClipboardDataDestroyProc>(
        gPDModelHFT, TarvPDModel::kActionClipboardDataDestroy)(data);
}

} // namespace CAgg
