// The console's category of time-stamp servers: a top-level node without children whose list
// (SCTSSListHandler) is made on the first show and lives as long as the category.
#pragma once
#include <Consoles/SCCategoryHandler.h>
#include <QvkHandler/TimeStampServers.h>

#include <HxUtil/Base.h>

#include <memory>

class TSSCategoryHandler : public HxUtil::CBase, public SCCategoryHandler {
public:
    // The list reads and writes prefs (which outlives the category) and reaches the editor
    // and the export wizard through services.
    TSSCategoryHandler(CPrefsCab& prefs, QvkHandler::TSSListServices services);
    ~TSSCategoryHandler() override;

    // The text of "IDS_SC_Category_TimeStampServers".
    CHxText getTitle() override;
    void activate(CWyBaseView& listPane, CWyBaseView& detailPane) override;
    // "TimeStampServers".
    HxUtil::CMemBlob getIdentifier() override;

    // The list, once shown; none before.
    QvkHandler::SCTSSListHandler* ListHandler() const { return list_.get(); }

private:
    CPrefsCab& prefs_;
    QvkHandler::TSSListServices services_;
    std::unique_ptr<QvkHandler::SCTSSListHandler> list_;
};

// The services the factory's categories get: empty until the editor dialog and the export
// wizard install theirs.
QvkHandler::TSSListServices& TSSCategoryServices();

// Puts one new TSSCategoryHandler over the handler's preferences into the console's sink.
void TSSCategoryHandler_Factory(SCCategorySink& sink);
