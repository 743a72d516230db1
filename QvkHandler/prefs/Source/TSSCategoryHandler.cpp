// The console's category of time-stamp servers.
#include <QvkHandler/TSSCategoryHandler.h>

#include "CSubPluginPrefs.h"

#include <cstring>

TSSCategoryHandler::TSSCategoryHandler(CPrefsCab& prefs, QvkHandler::TSSListServices services)
    : prefs_(prefs), services_(std::move(services)) {}

TSSCategoryHandler::~TSSCategoryHandler() = default;

CHxText TSSCategoryHandler::getTitle() {
    return QvkHandler::SCTSSListHandler::Title();
}

void TSSCategoryHandler::activate(CWyBaseView& listPane, CWyBaseView& detailPane) {
    // The list is built on the first activation, in the panes given then. Later calls just show it
    // again and do not use their panes.
    if (!list_)
        list_ =
            std::make_unique<QvkHandler::SCTSSListHandler>(prefs_, services_, listPane, detailPane);
    list_->Show();
}

HxUtil::CMemBlob TSSCategoryHandler::getIdentifier() {
    const char* key = QvkHandler::SCTSSListHandler::Key();
    // The length leaves out the closing zero byte, so the identifier is the bare key text.
    return HxUtil::CMemBlob(key, static_cast<uint32_t>(std::strlen(key)));
}

// The object is shared and can be filled by the caller. Each handler gets a copy when the factory
// makes it, so later changes do not reach existing handlers.
QvkHandler::TSSListServices& TSSCategoryServices() {
    static QvkHandler::TSSListServices services;
    return services;
}

void TSSCategoryHandler_Factory(SCCategorySink& sink) {
    // The handler's preferences hold no state of their own: one object serves every category.
    static CQvkHandlerPrefs prefs;
    std::unique_ptr<TSSCategoryHandler> category(
        new TSSCategoryHandler(prefs, TSSCategoryServices()));
    sink.Put(category.get());
    // Ownership ends only after Put returned; if Put throws, the category is still deleted here.
    category.release();
}
