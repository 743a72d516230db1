#include "Table.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tarv::host {
namespace {

[[noreturn]] void Unimplemented(unsigned n) {
    std::fprintf(stderr, "tarvix host: entry %u of a table was called but is not implemented\n", n);
    std::abort();
}

template <unsigned N> void UnimplementedAt() {
    Unimplemented(N);
}

template <unsigned... N> constexpr auto MakeUnimplemented(std::integer_sequence<unsigned, N...>) {
    return std::array<TarvProc, sizeof...(N)>{&UnimplementedAt<N>...};
}

const auto kUnimplemented =
    MakeUnimplemented(std::make_integer_sequence<unsigned, Table::kSlots>{});

} // namespace

Table::Table(std::string name, uint32_t version, uint32_t report, unsigned slots)
    : name_(std::move(name)), version_(version), report_(report), procs_(slots), states_(slots),
      set_(slots, kFree) {
    for (unsigned i = 0; i < slots; ++i)
        procs_[i] = i < kUnimplemented.size() ? kUnimplemented[i] : nullptr;
    procs_[0] = nullptr;
}

EntryState& Table::State(unsigned n) {
    auto& s = states_.at(n);
    if (!s) {
        s = std::make_unique<EntryState>();
        s->table = name_;
        s->entry = n;
    }
    return *s;
}

} // namespace tarv::host
