#include "PluginWizard.h"

#include "HostAccess.h"
#include "IconDrawer.h"
#include "NukUtils.h"
#include "PluginUtilsToolkit.h"
#include "ReportException.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include "TempResource.h"

#include <TarvResourceHFT.h>

#include <algorithm>
#include <functional>
#include <typeinfo>
#include <vector>

namespace {

constexpr int32_t kPanelArea = TarvFourCC("wzPN");
constexpr int32_t kCancel = TarvFourCC("wzCN");
constexpr int32_t kBack = TarvFourCC("wzBK");
constexpr int32_t kNext = TarvFourCC("wzNX");
constexpr int32_t kStepCluster = TarvFourCC("wzTC");
constexpr int32_t kMaxWidth = 800;
constexpr int32_t kMaxHeight = 600;
constexpr int32_t kMaxSteps = 10;
constexpr const char* kStepIcon = "C_Arrow_Sm_N.png";

int32_t StepItem(char kind, int32_t i) {
    char code[5] = {'w', 'z', kind, static_cast<char>('0' + i), 0};
    return static_cast<int32_t>((uint32_t(uint8_t(code[0])) << 24) |
                                (uint32_t(uint8_t(code[1])) << 16) |
                                (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

using PanelList = std::list<IRtkPluginPanel*>;

class WizardIterator : public IPanelIterator {
public:
    WizardIterator(const PanelList* owner, PanelList::iterator it) : owner_(owner), it_(it) {}
    IPanelIterator* Clone() const override { return new WizardIterator(owner_, it_); }
    IRtkPluginPanel*& Get() override { return *it_; }
    bool Equals(const IPanelIterator& o) const override {
        auto* other = dynamic_cast<const WizardIterator*>(&o);
        return other && other->owner_ == owner_ && other->it_ == it_;
    }
    void Advance() override { ++it_; }
    const PanelList* owner_;
    PanelList::iterator it_;
};

} // namespace

class CRtkPluginWizard::Impl : public CTarvRtkDialog {
public:
    Impl(CRtkPluginWizard& owner, TarvText title, Labels labels, std::optional<Steps> steps,
         int32_t width, int32_t height, const char* helpTopic, bool fixedSize, int32_t resourceID)
        : owner_(owner), title_(title), labels_(labels), steps_(steps), width_(width),
          height_(height), helpTopic_(helpTopic ? helpTopic : ""), fixedSize_(fixedSize),
          resourceID_(resourceID), current_(panels_.end()) {
        if (steps_) steps_->count = std::clamp(steps_->count, 0, kMaxSteps);
    }

    CRtkPluginWizard& owner_;
    TarvText title_;
    Labels labels_;
    std::optional<Steps> steps_;
    int32_t width_, height_;
    std::string helpTopic_;
    bool fixedSize_;
    int32_t resourceID_;
    TarvRtkRect panelArea_{0, 0, 0, 0};
    PanelList panels_;
    PanelList::iterator current_;
    bool running_ = false;
    struct Binding {
        TarvNukItem item;
        TarvNukRegistration reg;
    };
    std::vector<Binding> handlers_;
    std::vector<std::unique_ptr<CRtkIconDrawer>> icons_;

    TarvRtkItem Item(int32_t id) const { return RtkItemByID(Dialog(), id); }

    void CreateItems() override {
        try {
            SuiteEntry<TarvRtkDialogSuite::SetCancelItemProc>(
                GetRtkDialogSuite(), TarvRtkDialogSuite::kSetCancelItem)(Dialog(), kCancel);
            panelArea_ = GetRtkItemBounds(Item(kPanelArea));
            SetRtkDialogText(Dialog(), title_);
            if (steps_) {
                for (int32_t i = 0; i < steps_->count; ++i) {
                    icons_.push_back(std::make_unique<CRtkIconDrawer>(Item(StepItem('I', i))));
                    icons_.back()->SetHostIcon(kStepIcon, false);
                }
                SetRtkItemText(Item(kStepCluster), steps_->title);
            }
            current_ = panels_.begin();
            SetRtkItemTextFromResource(Item(kBack), labels_.back);
            SetRtkItemTextFromResource(Item(kCancel), labels_.cancel);
            UpdateButtons();
            auto active = SuiteEntry<TarvRtkItemSuite::SetActiveProc>(GetRtkItemSuite(),
                                                                      TarvRtkItemSuite::kSetActive);
            if (current_ != panels_.end()) {
                active(Item(kNext), 1);
                ShowCurrent();
            } else {
                EnableRtkItem(Item(kNext), false);
                EnableRtkItem(Item(kBack), false);
                active(Item(kCancel), 1);
            }
            UpdateSteps();
            if (!helpTopic_.empty()) SetHelpTopic(helpTopic_.c_str());
            Bind(kCancel, &OnCancel);
            Bind(kBack, &OnBack);
            Bind(kNext, &OnNext);
            if (current_ != panels_.end())
                SuiteEntry<TarvRtkDialogSuite::SetDefaultItemProc>(
                    GetRtkDialogSuite(), TarvRtkDialogSuite::kSetDefaultItem)(Dialog(), kNext);
            running_ = true;
        } catch (...) {
            ReportException(static_cast<uint32_t>(StringTableNumber("IDS_ErrUnknown")), __LINE__,
                            "CRtkPluginWizard");
        }
    }

    bool Validate() override { return true; }

    void DestroyItems() override {
        try {
            if (current_ != panels_.end()) (*current_)->destroyItems(*this);
            for (auto& b : handlers_)
                NukRemoveHandler(b.item, b.reg);
            handlers_.clear();
        } catch (...) {
            ReportException(static_cast<uint32_t>(StringTableNumber("IDS_ErrUnknown")), __LINE__,
                            "CRtkPluginWizard");
        }
        running_ = false;
    }

    void Bind(int32_t id, TarvNukEventProc proc) {
        TarvNukItem n = NukItemOfRtk(Item(id));
        if (n) handlers_.push_back({n, NukAddHandler(n, kTarvNukEventClick, proc, this)});
    }

    // Answers the click as handled, so the host does not end the dialog on its own.
    static Impl& Self(TarvNukEvent e) { return *static_cast<Impl*>(NukEventData(e, true)); }
    static void OnCancel(TarvNukEvent e) { Self(e).EndDialog(2); }
    static void OnBack(TarvNukEvent e) { Self(e).Back(); }
    static void OnNext(TarvNukEvent e) { Self(e).Next(); }

    bool IsLast(PanelList::iterator it) const {
        return it != panels_.end() && std::next(it) == panels_.end();
    }

    void UpdateButtons() {
        bool finish = IsLast(current_) && !(*current_)->hasFollowingPanels();
        SetRtkItemTextFromResource(Item(kNext), finish ? labels_.finish : labels_.next);
        bool back = false;
        for (auto it = panels_.begin(); it != current_ && it != panels_.end(); ++it)
            if ((*it)->keepInHistory()) back = true;
        EnableRtkItem(Item(kBack), back);
    }

    void UpdateSteps() {
        if (!steps_) return;
        int32_t i = 0;
        for (auto it = panels_.begin(); it != panels_.end() && i < steps_->count; ++it, ++i) {
            TarvRtkItem text = Item(StepItem('T', i));
            SetRtkItemTextAndFit(text, (*it)->getTitle(), FixedItems(), true, false);
            ShowRtkItem(text, true);
            ShowRtkItem(Item(StepItem('I', i)), it == current_);
        }
        for (; i < steps_->count; ++i) {
            ShowRtkItem(Item(StepItem('T', i)), false);
            ShowRtkItem(Item(StepItem('I', i)), false);
        }
    }

    // The frame's items that a step title must not move: the panel area with all it holds,
    // the panel cluster, the buttons and the step cluster (the later steps do move).
    std::vector<int32_t> FixedItems() const {
        std::vector<int32_t> ids = {kPanelArea, TarvFourCC("wzPC"), kCancel, kBack,
                                    kNext,      kStepCluster};
        auto rtkOf = reinterpret_cast<TarvRtkItem (*)(TarvNukItem)>(
            GetRtkNukConversionSuite()[TarvRtkConversionSuite::kRtkItemOf]);
        std::function<void(TarvNukItem)> walk = [&](TarvNukItem n) {
            TarvSuite s = GetNukItemSuite();
            int32_t count =
                SuiteEntry<TarvNukItemSuite::ChildCountProc>(s, TarvNukItemSuite::kChildCount)(n);
            for (int32_t i = 0; i < count; ++i) {
                TarvNukItem c =
                    SuiteEntry<TarvNukItemSuite::ChildAtProc>(s, TarvNukItemSuite::kChildAt)(n, i);
                if (!c) continue;
                if (TarvRtkItem r = rtkOf(c))
                    ids.push_back(SuiteEntry<TarvRtkItemSuite::GetIDProc>(
                        GetRtkItemSuite(), TarvRtkItemSuite::kGetID)(r));
                walk(c);
            }
        };
        if (TarvNukItem area = NukItemOfRtk(Item(kPanelArea))) walk(area);
        return ids;
    }

    void ShowCurrent() {
        if (current_ != panels_.end()) ShowPanelInFrame(*this, **current_, width_, height_);
    }

    void Next() {
        if (current_ == panels_.end()) return;
        IRtkPluginPanel* p = *current_;
        if (!p->validate(*this)) return;
        p->commit(*this);
        p->destroyItems(*this);
        if (IsLast(current_)) {
            EndDialog(1);
            return;
        }
        ++current_;
        UpdateButtons();
        ShowCurrent();
        UpdateSteps();
    }

    void Back() {
        if (current_ == panels_.end() || current_ == panels_.begin()) return;
        (*current_)->destroyItems(*this);
        --current_;
        while (!(*current_)->keepInHistory() && current_ != panels_.begin())
            current_ = std::prev(panels_.erase(current_));
        UpdateButtons();
        ShowCurrent();
        UpdateSteps();
    }

    void Grow(IRtkPluginPanel& panel) {
        if (fixedSize_ || height_ >= kMaxHeight || width_ >= kMaxWidth) return;
        int32_t w = 0, h = 0;
        MeasurePanel(panel, w, h);
        width_ = std::min(std::max(width_, w), kMaxWidth);
        height_ = std::min(std::max(height_, h), kMaxHeight);
    }

    std::string ButtonBar(int32_t b) const {
        std::string B = std::to_string(b);
        return "view(alignment: align_fill, align_children: align_row)\n{\n"
               "\tview(alignment: align_fill)\n\t{\n"
               "\t\tbutton(item_id: 'wzCN', width: " +
               B +
               ");\n\t}\n"
               "\tview(alignment: align_right, align_children: align_row)\n\t{\n"
               "\t\tbutton(item_id: 'wzBK', width: " +
               B +
               ");\n"
               "\t\tbutton(item_id: 'wzNX', width: " +
               B + ");\n\t}\n}\n";
    }

    // The toolkit's button width: the widest label plus 20, at least 64.
    int32_t ButtonWidth() const {
        constexpr int32_t kPadding = 20, kMinimum = 64;
        if (!GetRtkImageSuite() || !GetRtkDrawerSuite()) return kMinimum;
        int32_t widest = 0;
        for (int32_t id : {labels_.back, labels_.next, labels_.finish, labels_.cancel})
            widest = std::max(widest, MeasureTextWidth(UnitsOfString(id), 1));
        return std::max(widest + kPadding, kMinimum);
    }

    std::string LayoutText() {
        EnsureToolkitSuites();
        int32_t b = ButtonWidth();
        if (!steps_)
            return "dialog()\n{\n\tview(alignment: align_fill)\n\t{\n" +
                   PanelAreaText(width_, height_) + ButtonBar(b) + "\t}\n}\n";
        std::string t = "dialog()\n{\n\tview(align_children: align_top)\n\t{\n"
                        "\t\tcluster(item_id: 'wzTC', dwidth: " +
                        std::to_string(steps_->clusterWidth) +
                        ", height: " + std::to_string(height_ + 20) +
                        ")\n\t\t{\n\t\t\tgap(height: gGap);\n";
        for (int32_t i = 0; i < steps_->count; ++i) {
            std::string n = std::to_string(i);
            t += "view(align_children: align_row, alignment: align_fill)\n{\n"
                 "\tpicture(item_id: 'wzI" +
                 n +
                 "', dwidth: 12, dheight: 12);\n"
                 "\tstatic_text(item_id: 'wzT" +
                 n + "', alignment: align_fill);\n}\n";
        }
        t += "\t\t}\n\t\tview(align_children: align_left, alignment: align_fill)\n\t\t{\n"
             "\t\t\tcluster(item_id: 'wzPC', alignment: align_fill)\n\t\t\t{\n" +
             PanelAreaText(width_, height_) + "\t\t\t}\n" + ButtonBar(b) + "\t\t}\n\t}\n}\n";
        return t;
    }
};

CRtkPluginWizard::CRtkPluginWizard(TarvText title, Labels labels, std::optional<Steps> steps,
                                   int32_t width, int32_t height, const char* helpTopic,
                                   bool fixedSize, int32_t resourceID)
    : impl_(std::make_unique<Impl>(*this, title, labels, steps, width, height, helpTopic, fixedSize,
                                   resourceID)) {}

CRtkPluginWizard::~CRtkPluginWizard() = default;

CPanelIterator CRtkPluginWizard::begin() {
    return CPanelIterator(new WizardIterator(&impl_->panels_, impl_->panels_.begin()));
}
CPanelIterator CRtkPluginWizard::end() {
    return CPanelIterator(new WizardIterator(&impl_->panels_, impl_->panels_.end()));
}

CPanelIterator CRtkPluginWizard::insert(const CPanelIterator& position, IRtkPluginPanel* panel) {
    auto& pos = dynamic_cast<WizardIterator&>(position.Impl());
    if (pos.owner_ != &impl_->panels_) throw std::bad_cast();
    panel->setContainer(this);
    auto it = impl_->panels_.insert(pos.it_, panel);
    impl_->Grow(*panel);
    if (impl_->running_) {
        impl_->UpdateButtons();
        impl_->UpdateSteps();
    }
    return CPanelIterator(new WizardIterator(&impl_->panels_, it));
}

void CRtkPluginWizard::erase(const CPanelIterator& position) {
    auto& pos = dynamic_cast<WizardIterator&>(position.Impl());
    if (pos.owner_ != &impl_->panels_) throw std::bad_cast();
    Impl& w = *impl_;
    auto victim = pos.it_;
    if (victim == w.panels_.end()) return;
    bool change = false;
    PanelList::iterator next = w.current_;
    if (victim == w.panels_.begin()) {
        next = std::next(victim);
        change = true;
    } else if (victim == w.current_) {
        next = std::prev(victim);
        change = true;
    }
    if (w.running_ && change && w.current_ != w.panels_.end()) (*w.current_)->destroyItems(w);
    bool dangling = victim == w.current_;
    w.panels_.erase(victim);
    if (w.running_) {
        if (change) w.current_ = next;
        w.UpdateButtons();
        w.UpdateSteps();
        if (change) w.ShowCurrent();
    } else if (dangling) {
        // Not running: the position stays, unless it was the erased node.
        w.current_ = next;
    }
}

std::vector<int32_t> CRtkPluginWizard::FrameItemIDs() {
    std::vector<int32_t> ids = {kPanelArea, TarvFourCC("wzPC"), kCancel,           kBack,
                                kNext,      kStepCluster,       TarvFourCC("wzTT")};
    for (char kind : {'I', 'T'})
        for (int32_t i = 0; i < kMaxSteps; ++i)
            ids.push_back(StepItem(kind, i));
    return ids;
}

int32_t CRtkPluginWizard::getPanelHeight() {
    return impl_->height_;
}
int32_t CRtkPluginWizard::getPanelWidth() {
    return impl_->width_;
}

int32_t CRtkPluginWizard::run(TarvUiWindow parent) {
    auto res = CRtkTempResource::Create(impl_->LayoutText().c_str(), impl_->resourceID_, nullptr);
    int32_t result = impl_->RunModal(false, DialogPluginRef(), parent, CRtkTempResource::TypeName(),
                                     res->ID(), 0, 0);
    return result == 1 ? 1 : 2;
}

void CRtkPluginWizard::RemoveAllPanels() {
    impl_->panels_.clear();
    impl_->current_ = impl_->panels_.end();
}

void CRtkPluginWizard::StretchItem(TarvRtkItem item, int32_t margin) {
    if (!item) return;
    TarvSuite s = GetRtkItemSuite();
    if (SuiteEntry<TarvRtkItemSuite::GetIDProc>(s, TarvRtkItemSuite::kGetID)(item) == kPanelArea)
        return;
    if (TarvNukItem n = NukItemOfRtk(item)) {
        TarvNukItem parent = SuiteEntry<TarvNukItemSuite::GetParentProc>(
            GetNukItemSuite(), TarvNukItemSuite::kGetParent)(n);
        if (parent)
            StretchItem(reinterpret_cast<TarvRtkItem (*)(TarvNukItem)>(
                            GetRtkNukConversionSuite()[TarvRtkConversionSuite::kRtkItemOf])(parent),
                        margin);
    }
    TarvRtkRect r = GetRtkItemBounds(item);
    int16_t edge = static_cast<int16_t>(impl_->panelArea_.right - margin);
    if (r.right < edge) {
        r.right = edge;
        SetRtkItemBounds(item, r);
    }
}

std::string CRtkPluginWizard::LayoutText() {
    return impl_->LayoutText();
}
CTarvRtkDialog& CRtkPluginWizard::Frame() {
    return *impl_;
}
