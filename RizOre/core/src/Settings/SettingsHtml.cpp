/*
 * Produces the HTML of item descriptions as UTF-8 and wraps it into a document for display. The
 * writer escapes text on its way in, while markup that is already finished goes through raw. The
 * column texts that depend on an item's state are decided here too, and other columns are left to
 * the item.
 */
#include "SettingsHtml.h"

#include "RizOre/Settings/SettingsItems.h"
#include "RizOre/Settings/SettingsText.h"

#include "CUtil.h"
#include "StringTable.h"

namespace settings {

// Meant for text between tags, as quotes are kept. One pass over the input means an inserted
// entity is not escaped again: "a<b&c" becomes "a&lt;b&amp;c".
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

std::string StringText(const char* name) {
    const int32_t id = StringTableNumber(name);
    // A name missing from the string table gives an empty text, not an error.
    return id < 0 ? std::string() : TextUTF8(CHxText(static_cast<uint16_t>(id)));
}

std::string HtmlWriter::StringOf(const char* name) {
    return StringText(name);
}

std::string HtmlWriter::DisplayText(const ISettingsValue& setting) {
    return TextUTF8(setting.displayText());
}

void HtmlWriter::heading(const char* tag, const std::string& text) {
    out += std::string("<") + tag + ">" + HtmlEscape(text) + "</" + tag + ">";
}

void HtmlWriter::tableOpen() {
    out += "<table width=\"100%\">";
    // Counting starts again, so the first row of the next table is shaded.
    rows_ = 0;
}

void HtmlWriter::tableClose() {
    out += "</table>";
}

void HtmlWriter::row(const char* label, const std::string& value) {
    ++rows_;
    out += rows_ % 2 ? "<tr bgcolor=\"#eeeeee\">" : "<tr>";
    out += "<td width=\"50%\">" + HtmlEscape(StringOf(label)) + "</td>";
    out += "<td width=\"50%\"><b>" + HtmlEscape(value) + "</b></td>";
    out += "</tr>";
}

void HtmlWriter::settingRow(const char* label, ISettingsValue* setting) {
    // A skipped setting does not reach the row counter, so the shading still alternates.
    if (!setting || setting->state == kUnset) return;
    row(label, DisplayText(*setting));
}

void HtmlWriter::list(ISettingsValue* array) {
    auto* a = dynamic_cast<IArraySetting*>(array);
    // A null or a value that is not an array writes nothing, while an empty array still writes the
    // line break.
    if (!a) return;
    for (ISettingsValue* e : a->elements)
        if (e) out += "<li>" + HtmlEscape(DisplayText(*e)) + "</li>";
    out += "<br/>";
}

} // namespace settings

CHxText ItemColumnText(SecuritySettingsItem& item, const std::string& column) {
    using settings::StringText;
    // Any state other than 0 counts as included; which action it stands for matters to the install
    // column alone.
    if (column == "IDS_Included")
        return settings::UTF8Text(StringText(item.setting->state ? "IDS_Included" : "IDS_Excluded"));
    if (column == "IDS_InstallAction") {
        const uint32_t s = item.setting->state;
        return settings::UTF8Text(StringText(s == settings::kSet       ? "IDS_InstallActionAdd"
                                             : s == settings::kReplace ? "IDS_InstallActionAddReplace"
                                             : s == settings::kDelete  ? "IDS_InstallActionDelete"
                                                                       : "IDS_NONE"));
    }
    return item.columnText(column);
}

CHxText HtmlDocument(SecuritySettingsItem& item) {
    const char* meta =
        "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head><body>";
    // The direction follows the user interface, not the language of the item's values.
    std::string doc = std::string(IsRightToLeftUI() ? "<html dir=RTL>" : "<html>") + meta;
    doc += item.renderHTML();
    doc += "</body></html>";
    return settings::UTF8Text(doc);
}
