#include "Svg.h"

#include "ui/script/Runner.h"
#include "TextMetrics.h"

#include <openssl/sha.h>

#include <algorithm>
#include <sstream>

namespace tarv::host::ui {

std::string XmlEscaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Control characters have no place in XML text.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

// The SHA-256 of an icon's normal image, in lower-case hex; empty for an icon by name.
std::string NormalImageDigest(const Icon& icon) {
    for (const IconImage& image : icon.images) {
        if (image.state != 0) continue;
        unsigned char md[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(image.bytes.data()), image.bytes.size(), md);
        static const char hex[] = "0123456789abcdef";
        std::string out;
        for (unsigned char b : md) {
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        return out;
    }
    return {};
}

namespace {

constexpr int kTitleBar = 22;

std::string Esc(std::string_view s) {
    return XmlEscaped(s);
}

std::string Esc16(std::u16string_view s) {
    return Esc(ToUtf8(s));
}

class Painter {
public:
    explicit Painter(Dialog& d) : d_(d) {}

    std::string Paint() {
        int w = d_.root->frame.Width(), h = d_.root->frame.Height();
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\""
             << h + kTitleBar << "\" viewBox=\"0 " << -kTitleBar << " " << w << " " << h + kTitleBar
             << "\" " << kPictureFont << " data-dialog=\"" << Esc(d_.Label())
             << "\">\n"
             << "<title>" << Esc(d_.Label()) << "</title>\n"
             << "<rect class=\"window\" x=\"0\" y=\"" << -kTitleBar << "\" width=\"" << w
             << "\" height=\"" << h + kTitleBar << "\" fill=\"#ececec\" stroke=\"#808080\"/>\n"
             << "<rect class=\"titlebar\" x=\"0\" y=\"" << -kTitleBar << "\" width=\"" << w
             << "\" height=\"" << kTitleBar << "\" fill=\"#d4d4d4\"/>\n"
             << "<text class=\"title\" x=\"" << w / 2 << "\" y=\"-7\" text-anchor=\"middle\">"
             << Esc16(d_.title) << "</text>\n";
        for (auto& c : d_.root->children)
            PaintItem(*c);
        out_ << "</svg>\n";
        return out_.str();
    }

private:
    void Text(int x, int y, std::u16string_view text, const char* extra = "") {
        out_ << "<text x=\"" << x << "\" y=\"" << y << "\"" << extra << ">" << Esc16(text)
             << "</text>";
    }

    void Lines(const Rect& r, std::u16string_view text, int inset, const char* extra = "") {
        auto lines = WrapText(text, std::max(1, r.Width() - 2 * inset));
        for (size_t i = 0; i < lines.size(); ++i)
            Text(r.left + inset, r.top + 12 + kLineHeight * static_cast<int>(i), lines[i], extra);
    }

    void Box(const Rect& r, const char* style) {
        out_ << "<rect x=\"" << r.left << "\" y=\"" << r.top << "\" width=\"" << r.Width()
             << "\" height=\"" << r.Height() << "\" " << style << "/>";
    }

    void Icons(ui::Item& item, const Rect& r) {
        bool drawsItself =
            std::any_of(item.handlers.begin(), item.handlers.end(),
                        [](const Handler& h) { return h.kind == kTarvNukEventDraw; });
        std::vector<DrawnIcon> drawn;
        // The picture's own port, and a drawer on the item for a custom-drawn item: what the
        // plug-in draws into either shows in the item's rectangle.
        Port port;
        port.dialog = &d_;
        port.sink = &drawn;
        port.drawing = true;
        port.clip = r;
        if (drawsItself) {
            try {
                FireEvent(item, kTarvNukEventDraw, &port);
            } catch (...) {
                LogEvent("exception from a picture's draw handler");
            }
        }
        if (item.drawProc) {
            auto made = std::make_unique<Drawer>();
            made->port = &port;
            made->rect = r;
            Drawer* drawer = made.get();
            Ui::Get().drawers.push_back(std::move(made));
            try {
                item.drawProc(HandleOf(&item),
                              ToHandle<TarvRtkDrawer>(static_cast<Obj*>(drawer)));
            } catch (...) {
                LogEvent("exception from an item's draw procedure");
            }
            std::erase_if(Ui::Get().drawers, [&](const std::unique_ptr<Drawer>& d) { return d.get() == drawer; });
        }
        std::string name = item.imageName, digest;
        if (item.icon && IsLive(item.icon, ObjKind::Icon)) {
            const ui::Icon& icon = Resolve<ui::Icon>(item.icon, ObjKind::Icon);
            name = icon.name;
            digest = NormalImageDigest(icon);
        }
        if (!name.empty()) drawn.push_back({name, r, digest});
        for (auto& icon : drawn) {
            if (icon.erased >= 0) {
                out_ << "<g class=\"erased\" data-colour=\"" << icon.erased << "\">";
                Box(icon.rect, "fill=\"#ffffff\" stroke=\"none\"");
                out_ << "</g>";
                continue;
            }
            if (icon.text) {
                Text(icon.rect.left, icon.rect.top + 12, FromUtf8(icon.name), " class=\"drawn\"");
                continue;
            }
            out_ << "<g class=\"icon\" data-name=\"" << Esc(icon.name) << "\"";
            if (!icon.digest.empty()) out_ << " data-sha256=\"" << icon.digest << "\"";
            out_ << "><title>" << Esc(icon.name) << "</title>";
            Box(icon.rect, "fill=\"#fff7d0\" stroke=\"#b09030\"");
            // The name is written where it fits; a small icon shows it as its tooltip only.
            if (static_cast<int>(icon.name.size()) * 5 <= icon.rect.Width())
                Text(icon.rect.left + 2, icon.rect.top + 12, FromUtf8(icon.name),
                     " font-size=\"8\"");
            out_ << "</g>";
        }
    }

    void ListEntries(const Rect& r, const EntryList& l) {
        int y = r.top;
        for (auto& e : l.entries) {
            if (y + kLineHeight > r.bottom) break;
            if (e->selected) Box({y, r.left + 1, y + kLineHeight, r.right - 1}, "fill=\"#3875d7\"");
            Text(r.left + 4, y + 12, e->text, e->selected ? " fill=\"#ffffff\"" : "");
            y += kLineHeight;
        }
    }

    void HierEntries(const Rect& r, const HierLevel& level, int depth, int& y) {
        for (auto& e : level.entries) {
            if (y + kLineHeight > r.bottom) return;
            if (e->selected) Box({y, r.left + 1, y + kLineHeight, r.right - 1}, "fill=\"#3875d7\"");
            std::u16string mark = e->child && !e->child->entries.empty() ? u"\u25BE " : u"  ";
            Text(r.left + 4 + 12 * depth, y + 12, mark + e->text,
                 e->selected ? " fill=\"#ffffff\"" : "");
            y += kLineHeight;
            if (e->child) HierEntries(r, *e->child, depth + 1, y);
        }
    }

    void Rows(const Rect& r, const ListViewData& l) {
        const std::vector<int32_t> widths = ShownColumnWidths(l, r.Width());
        int x = r.left;
        for (size_t i = 0; i < l.columns.size(); ++i) {
            Box({r.top, x, r.top + kLineHeight, x + widths[i]},
                "fill=\"#dddddd\" stroke=\"#aaaaaa\"");
            Text(x + 3, r.top + 12, l.columns[i].title);
            x += widths[i];
        }
        const int h = std::max(l.rowHeight, 1);
        int y = r.top + kLineHeight;
        for (auto& row : l.rows) {
            if (y + h > r.bottom) break;
            const bool on = l.IsSelected(row.id);
            out_ << "<g class=\"row\" data-row=\"" << row.id << "\""
                 << (on ? " data-selected=\"1\"" : "") << ">";
            if (on) Box({y, r.left + 1, y + h, r.right - 1}, "fill=\"#3875d7\"");
            x = r.left;
            for (size_t i = 0; i < l.columns.size(); ++i) {
                const ListColumn& c = l.columns[i];
                int textX = x + 3;
                auto image = row.images.find(c.id);
                if (image != row.images.end() && l.images.count(image->second)) {
                    const std::string& name = l.images.at(image->second);
                    out_ << "<g class=\"cell-icon\" data-name=\"" << Esc(name)
                         << "\" data-image=\"" << image->second << "\"><title>" << Esc(name)
                         << "</title>";
                    Box({y, x + 1, y + l.imageHeight, x + 1 + l.imageWidth},
                        "fill=\"#fff7d0\" stroke=\"#b09030\"");
                    out_ << "</g>";
                    textX += l.imageWidth + 2;
                }
                auto it = row.cells.find(c.id);
                if (it != row.cells.end())
                    Text(textX, y + 12, FromUtf8(it->second), on ? " fill=\"#ffffff\"" : "");
                x += widths[i];
            }
            out_ << "</g>";
            y += h;
        }
    }

    void TabStrip(const Rect& r, ui::Item& group) {
        int x = r.left;
        for (auto& t : group.children) {
            if (t->kind != Kind::Tab || !t->visible) continue;
            int w = TextWidth(t->text) + 16;
            bool selected = group.selectedTab == t.get();
            out_ << "<g class=\"tab\" data-title=\"" << Esc16(t->text) << "\""
                 << (selected ? " data-selected=\"1\"" : "") << ">";
            Box({r.top, x, r.top + 22, x + w}, selected ? "fill=\"#ffffff\" stroke=\"#808080\""
                                                        : "fill=\"#dcdcdc\" stroke=\"#a0a0a0\"");
            Text(x + 8, r.top + 15, t->text);
            out_ << "</g>";
            x += w;
        }
        Box({r.top + 24, r.left, r.bottom, r.right}, "fill=\"#f6f6f6\" stroke=\"#a0a0a0\"");
    }

    void PaintItem(ui::Item& item) {
        if (!IsShown(item)) return;
        Rect r = WindowBounds(item);
        bool usable = IsUsable(item);
        out_ << "<g class=\"item\" data-id=\"" << Esc(ItemIdText(item.id)) << "\" data-type=\""
             << Esc(item.kind == Kind::Tab ? "tab" : item.typeName) << "\"";
        if (d_.active == &item) out_ << " data-active=\"1\"";
        const auto tip = item.secondaryTexts.find(0);
        if (tip != item.secondaryTexts.end() && !tip->second.empty())
            out_ << " data-tip=\"" << Esc16(tip->second) << "\"";
        if (!usable) out_ << " data-disabled=\"1\" opacity=\"0.45\"";
        if (item.mark) out_ << " data-marked=\"1\"";
        if (item.paneStyle) out_ << " data-pane-style=\"" << item.paneStyle << "\"";
        out_ << ">";
        switch (item.kind) {
        case Kind::Root:
        case Kind::View:
        case Kind::Tab:
            // A header or footer band is shaded.
            Box(r, item.paneStyle == 18 ? "fill=\"#e8eef6\" stroke=\"none\""
                                        : "fill=\"none\" stroke=\"none\"");
            break;
        case Kind::Cluster:
            Box(r, "fill=\"none\" stroke=\"#a0a0a0\"");
            if (!item.text.empty())
                Text(r.left + 8, r.top + 14, item.text, " font-weight=\"bold\"");
            break;
        case Kind::StaticText:
            Box(r, "fill=\"none\" stroke=\"none\"");
            Lines(r, item.text, 0);
            break;
        case Kind::LinkText:
            Box(r, "fill=\"none\" stroke=\"none\"");
            Lines(r, item.text, 0, " fill=\"#1a4fd0\" text-decoration=\"underline\"");
            break;
        case Kind::EditText: {
            Box(r, item.readonly ? "fill=\"#f4f4f4\" stroke=\"#a0a0a0\""
                                 : "fill=\"#ffffff\" stroke=\"#808080\"");
            // Typed secrets are shown as bullets only.
            std::u16string shown =
                item.password ? std::u16string(item.text.size(), u'\u2022') : item.text;
            if (item.multiline) {
                Lines(r, shown, 4);
            } else {
                Text(r.left + 4, r.top + (r.Height() + 8) / 2, shown);
            }
            break;
        }
        case Kind::Button:
            Box(r, item.id == d_.defaultItem
                       ? "rx=\"4\" fill=\"#fafafa\" stroke=\"#3060c0\" stroke-width=\"2\""
                       : "rx=\"4\" fill=\"#fafafa\" stroke=\"#707070\"");
            Text(r.left + r.Width() / 2, r.top + (r.Height() + 8) / 2, item.text,
                 " text-anchor=\"middle\"");
            break;
        case Kind::CheckBox:
        case Kind::Radio: {
            Box(r, "fill=\"none\" stroke=\"none\"");
            Rect b{r.top + 2, r.left, r.top + 14, r.left + 12};
            if (item.kind == Kind::Radio)
                out_ << "<circle cx=\"" << b.left + 6 << "\" cy=\"" << b.top + 6
                     << "\" r=\"6\" fill=\"#ffffff\" stroke=\"#707070\"/>";
            else
                Box(b, "fill=\"#ffffff\" stroke=\"#707070\"");
            if (item.kind == Kind::CheckBox && item.value == 2)
                Box(Rect{b.top + 5, b.left + 3, b.top + 7, b.left + 9},
                    "fill=\"#303030\" stroke=\"none\" class=\"mixed\"");
            else if (item.value)
                Text(b.left + 1, b.top + 11, item.kind == Kind::Radio ? u"\u25CF" : u"\u2713",
                     " class=\"mark\"");
            Text(r.left + 18, r.top + 12, item.text);
            break;
        }
        case Kind::Popup: {
            Box(r, "rx=\"3\" fill=\"#ffffff\" stroke=\"#808080\"");
            // A text-edit pop-up shows its text (typed, or the entry chosen).
            std::u16string shown = item.list->active && !item.IsTextEdit()
                                       ? item.list->active->text
                                       : item.text;
            Text(r.left + 6, r.top + (r.Height() + 8) / 2, shown);
            Text(r.right - 14, r.top + (r.Height() + 8) / 2, u"\u25BE");
            break;
        }
        case Kind::ListBox:
            Box(r, "fill=\"#ffffff\" stroke=\"#808080\"");
            ListEntries(r, *item.list);
            break;
        case Kind::HierListBox: {
            Box(r, "fill=\"#ffffff\" stroke=\"#808080\"");
            int y = r.top;
            HierEntries(r, *item.hier, 0, y);
            break;
        }
        case Kind::Picture:
        case Kind::PictureButton:
            Box(r, item.kind == Kind::PictureButton
                       ? "rx=\"3\" fill=\"#fafafa\" stroke=\"#707070\""
                       : "fill=\"none\" stroke=\"#c0c0c0\" stroke-dasharray=\"2 2\"");
            Icons(item, r);
            break;
        case Kind::Progress: {
            Box(r, "fill=\"#ffffff\" stroke=\"#808080\"");
            int span = std::max(1, item.maximum - item.minimum);
            int filled = std::clamp((item.value - item.minimum) * r.Width() / span, 0, r.Width());
            Box({r.top, r.left, r.bottom, r.left + filled}, "fill=\"#3875d7\"");
            break;
        }
        case Kind::TabGroup:
            Box(r, "fill=\"none\" stroke=\"none\"");
            TabStrip(r, item);
            break;
        case Kind::ListView:
            Box(r, "fill=\"#ffffff\" stroke=\"#808080\"");
            Rows(r, *item.rows);
            break;
        }
        out_ << "</g>\n";
        for (auto& c : item.children)
            PaintItem(*c);
    }

    Dialog& d_;
    std::ostringstream out_;
};

} // namespace

std::string RenderSvg(Dialog& d) {
    return Painter(d).Paint();
}

} // namespace tarv::host::ui
