#include "MSKeyItem.h"

namespace {
MSKeyItemStore* gKeyItems = nullptr;
}

void MSSetKeyItemStore(MSKeyItemStore* store) {
    gKeyItems = store;
}
MSKeyItemStore* MSGetKeyItemStore() {
    return gKeyItems;
}
