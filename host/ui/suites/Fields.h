// Suite entries that set or read one field of the object behind a handle: Field<&ItemOf,
// &Item::style>::Set is the entry (item, style word).
#pragma once

namespace tarv::host::ui {

template <auto Of, auto Member> struct Field;
template <class H, class T, T& (*Of)(H), class V, V T::*Member> struct Field<Of, Member> {
    static void Set(H h, V v) { Of(h).*Member = v; }
    static V Get(H h) { return Of(h).*Member; }
};

} // namespace tarv::host::ui
