// The viewer's own tool bar "Viewer:File" with its button "Viewer:Close", which closes the
// front document window without saving and is enabled only while a document window is open.
// Like every tool bar it lives for the process; its procedures are the host's own.
#include "ViewerDocs.h"

#include "core/Host.h"
#include "ui/Ui.h"
#include "ui/views/ViewsModel.h"

namespace tarv::host::view {
namespace {

namespace vd = ui::views::detail;

constexpr const char* kBar = "Viewer:File";
constexpr const char* kClose = "Viewer:Close";

void CloseFront(TarvToolButton, void*) {
    TarvWyDoc front = FrontDocument();
    if (!front) return;
    ui::LogEvent("the viewer closes its front window");
    TarvEntry<TarvViewDoc::CloseProc>(Host::Get().Find("TarvView")->Hft(),
                                      TarvViewDoc::kClose)(front, 0);
}

TarvBool32 HasFront(TarvToolButton, void*) {
    return FrontDocument() ? 1 : 0;
}

void Install(Host&) {
    auto& bars = vd::ToolBars();
    auto it = bars.find(kBar);
    if (it == bars.end()) {
        auto bar = std::make_unique<vd::ToolBar>();
        bar->name = kBar;
        auto button = std::make_unique<vd::ToolButton>();
        button->name = kClose;
        button->label = "Close";
        button->viewers = true;
        button->bar = bar.get();
        bar->buttons.push_back(button.get());
        vd::Buttons().push_back(std::move(button));
        it = bars.emplace(kBar, std::move(bar)).first;
    }
    for (vd::ToolButton* b : it->second->buttons) {
        if (b->name != kClose) continue;
        b->execute = reinterpret_cast<TarvCallback>(&CloseFront);
        b->enabled = reinterpret_cast<TarvCallback>(&HasFront);
        b->executeClient = b->enabledClient = nullptr;
    }
}

const HostModule module("the viewer's tool bar", &Install);

} // namespace
} // namespace tarv::host::view
