// What the procedure tables of the view classes share (ViewsTables.cpp): which table serves which
// views, the handle checks, the word operations and the creation of a view in its parent.
#pragma once
#include "ViewsModel.h"

#include "core/Host.h"
#include "core/Table.h"

#include <utility>

namespace tarv::host::ui::views::detail {

// The class tables, by the name they record their calls under (Views.h).
enum Tab {
    kBase,
    kContainer,
    kTable,
    kList,
    kHTML,
    kToolBarV,
    kFlip,
    kSplitter,
    kScroll,
    kTree,
    kPushButton,
    kStaticIcon,
    kStaticText,
    kGap,
    kTabCount
};
const char* TabName(Tab t);
// Whether the table serves views of the class.
bool Applies(Tab t, Cls c);

[[noreturn]] void Bad();
// The live view of a handle that the table serves; raises kTarvViewsErrParameter else.
View& Of(TarvView h, Tab t);
// A live child of the view; raises else.
View& ChildOf(View& parent, TarvView h);
// Keeps the word set through entry n of the table; answers the former one (0 when none).
int32_t Store(View& v, Tab t, unsigned n, int32_t value);
// A word operation of the table: keeps the value and answers the former one, or does what the
// entries with a meaning of their own do.
int32_t Word(View& v, Tab t, unsigned n, int32_t value);

template <int T, unsigned N> int32_t WordEntry(TarvView h, int32_t value) {
    constexpr Tab tab = static_cast<Tab>(T);
    return Word(Of(h, tab), tab, N, value);
}
template <int T, unsigned... N> void SetWords(Table& t, std::integer_sequence<unsigned, N...>) {
    (t.Set<&WordEntry<T, N>>(N), ...);
}
// A new table of count entries for the class, every entry a word operation until set
// otherwise.
template <int T, unsigned Count> Table* NewWordTable() {
    auto* t = new Table(TabName(static_cast<Tab>(T)), 0, 0, Count);
    SetWords<T>(*t, std::make_integer_sequence<unsigned, Count>());
    return t;
}

// The class table that Build makes, made once and never destroyed (the plug-in keeps it), as
// "TarvViewUserInterface" entry `entry` hands it out.
template <Table* (*Build)()> TarvViewProcs ProcsOf() {
    static Table* table = Build();
    return table->Hft();
}
template <Table* (*Build)()> void DefineProcs(Host& h, unsigned entry) {
    ProcsOf<Build>();
    h.Define<&ProcsOf<Build>>("TarvViewUserInterface", entry);
}

// A new view of the class inside parent (a container, splitter or scroll view), its creation
// word kept as entry n of the table.
View& Create(Cls cls, TarvView parent, Tab t, unsigned n, int32_t word);

} // namespace tarv::host::ui::views::detail
