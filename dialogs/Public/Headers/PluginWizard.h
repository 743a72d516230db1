// The frame of the plug-in's multi-page wizards: panels are inserted, then the wizard runs,
// showing one panel at a time with Cancel, Back and Next (Finish on the last page), and an
// optional step list on the left.  The wizard does not own its panels.
#pragma once
#include "PluginPanel.h"

#include <list>
#include <memory>
#include <optional>
#include <vector>
#include <string>

class CRtkPluginWizard : public IRtkPluginPanelContainer {
public:
    struct Labels {
        int32_t cancel, back, next, finish; // string ids
    };
    struct Steps {
        TarvText title;
        int32_t clusterWidth;
        int32_t count; // at most 10
    };

    // The frame's own items around the panels (the panel area, its cluster, the buttons, the
    // steps' cluster, title, pictures and texts): a panel that fits its texts leaves them
    // where they are.
    static std::vector<int32_t> FrameItemIDs();

    CRtkPluginWizard(TarvText title, Labels labels, std::optional<Steps> steps, int32_t width,
                     int32_t height, const char* helpTopic, bool fixedSize, int32_t resourceID);
    ~CRtkPluginWizard() override;

    CPanelIterator begin() override;
    CPanelIterator end() override;
    CPanelIterator insert(const CPanelIterator& position, IRtkPluginPanel* panel) override;
    void erase(const CPanelIterator& position) override;
    int32_t getPanelHeight() override;
    int32_t getPanelWidth() override;
    int32_t run(TarvUiWindow parent) override;

    // Frees every list node; the panels are neither destroyed nor torn down.
    void RemoveAllPanels();
    // Widens an item (and first its parents) to the panel area's right edge less margin.
    void StretchItem(TarvRtkItem item, int32_t margin);
    // The frame's description, as run.
    std::string LayoutText();
    // The frame dialog while it runs.
    CTarvRtkDialog& Frame();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};
