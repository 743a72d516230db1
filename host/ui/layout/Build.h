// Building items from layout texts, and laying them out with the fixed metrics of GRAMMAR.md.
#pragma once
#include "Layout.h"
#include "ui/suites/Model.h"

#include <functional>
#include <optional>

namespace tarv::host::ui {

// Builds a dialog's items, title, target item and size from a parsed text.  Raises
// LayoutError for an element or attribute the language does not have.
void BuildDialog(Dialog& d, const LayoutText& text);
// Builds the items of a text's dialog element as children of `parent`, laid out inside it;
// the parent and its ancestors grow to hold them.
void BuildInto(Item& parent, const LayoutText& text);

// A new item of a dialog-manager type name (item entry 0, dialog entry 73), or null for a
// type the host does not know.
std::unique_ptr<Item> NewItemOfType(Dialog* d, const char* typeName, int32_t id);

// The text behind a "name" attribute: a name beginning "$$$" is looked up as a string
// resource - the host's own "$$$/..." texts, the plug-in's string resources, then the resolver
// below (the rest of the name is shown when nothing answers); anything else is the text.
std::u16string ResolveName(const std::string& name);
using StringResolver = std::function<std::optional<std::u16string>(const std::string& name)>;
// Installs a further look-up of "$$$" names; null removes it.
void SetStringResolver(StringResolver resolver);

} // namespace tarv::host::ui
