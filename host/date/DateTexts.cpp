#include "DateTexts.h"

#include <cstdio>
#include <cstdlib>

namespace tarv::host::date {
namespace {

// A cursor over the text.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool AtEnd() const { return pos_ == s_.size(); }
    size_t Left() const { return s_.size() - pos_; }
    char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
    bool Take(char c) {
        if (Peek() != c || AtEnd()) return false;
        ++pos_;
        return true;
    }
    bool Digit() const { return !AtEnd() && s_[pos_] >= '0' && s_[pos_] <= '9'; }
    // n decimal digits, or none.
    std::optional<int> Number(size_t n) {
        if (Left() < n) return std::nullopt;
        int v = 0;
        for (size_t i = 0; i < n; ++i) {
            char c = s_[pos_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        pos_ += n;
        return v;
    }
    // Digits up to the first other character.
    std::string_view Digits() {
        size_t start = pos_;
        while (Digit())
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

// A zone of sign, hours and minutes; minutes east of UTC.
std::optional<int32_t> Zone(char sign, std::optional<int> hours, std::optional<int> minutes) {
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    int32_t z = *hours * 60 + *minutes;
    return sign == '-' ? -z : z;
}

std::optional<Moment> Finish(const Civil& c, std::optional<int32_t> zone) {
    if (!IsValid(c)) return std::nullopt;
    if (!zone) return FromLocalCivil(c);
    return Moment{FromCivil(c, *zone), *zone};
}

// Microseconds of fraction digits of a field of unit microseconds, halves rounded down; digits
// beyond the eighteenth are dropped.
int64_t FractionMicros(std::string_view digits, int64_t unit) {
    __extension__ using Wide = unsigned __int128;
    Wide n = 0, scale = 1;
    for (char c : digits.substr(0, 18)) {
        n = n * 10 + static_cast<unsigned>(c - '0');
        scale *= 10;
    }
    Wide scaled = n * static_cast<Wide>(unit);
    return static_cast<int64_t>(scaled / scale + (2 * (scaled % scale) > scale ? 1 : 0));
}

std::optional<Moment> ParsePDF(std::string_view text) {
    Reader r(text);
    if (text.starts_with("D:")) r = Reader(text.substr(2));
    Civil c;
    auto year = r.Number(4);
    if (!year) return std::nullopt;
    c.year = *year;
    int* fields[] = {&c.month, &c.day, &c.hour, &c.minute, &c.second};
    for (int* f : fields) {
        if (!r.Digit()) break;
        auto v = r.Number(2);
        if (!v) return std::nullopt;
        *f = *v;
    }
    std::optional<int32_t> zone;
    if (r.Take('Z')) {
        zone = 0;
        // Some writers follow Z with 00'00'.
        if (r.Digit() && !(r.Number(2) == 0 && r.Take('\'') && r.Number(2) == 0))
            return std::nullopt;
    } else if (char sign = r.Peek(); sign == '+' || sign == '-') {
        r.Take(sign);
        auto hours = r.Number(2);
        std::optional<int> minutes = 0;
        r.Take('\'');
        if (r.Digit()) minutes = r.Number(2);
        zone = Zone(sign, hours, minutes);
        if (!zone) return std::nullopt;
    }
    r.Take('\'');
    if (!r.AtEnd()) return std::nullopt;
    return Finish(c, zone);
}

std::optional<Moment> ParseGeneral(std::string_view text) {
    Reader r(text);
    Civil c;
    auto y = r.Number(4);
    bool ok = y && r.Take('-');
    auto mo = r.Number(2);
    ok = ok && mo && r.Take('-');
    auto d = r.Number(2);
    ok = ok && d && r.Take(' ');
    auto h = r.Number(2);
    ok = ok && h && r.Take(':');
    auto mi = r.Number(2);
    ok = ok && mi && r.Take(':');
    auto s = r.Number(2);
    if (!ok || !s) return std::nullopt;
    c = Civil{*y, *mo, *d, *h, *mi, *s, 0};
    std::optional<int32_t> zone;
    if (r.Take(' ')) {
        char sign = r.Peek();
        if (r.Take('Z')) {
            zone = 0;
        } else if (r.Take('+') || r.Take('-')) {
            auto zh = r.Number(2);
            zone = r.Take(':') ? Zone(sign, zh, r.Number(2)) : std::nullopt;
        }
        if (!zone) return std::nullopt;
    }
    if (!r.AtEnd()) return std::nullopt;
    return Finish(c, zone);
}

// The zone of UTCTime and GeneralizedTime: Z, or a sign with hours and (optionally) minutes.
bool ASN1Zone(Reader& r, bool minutesRequired, std::optional<int32_t>& zone) {
    if (r.Take('Z')) {
        zone = 0;
        return true;
    }
    char sign = r.Peek();
    if (!r.Take('+') && !r.Take('-')) return false;
    auto hours = r.Number(2);
    std::optional<int> minutes = 0;
    if (minutesRequired || r.Digit()) minutes = r.Number(2);
    zone = Zone(sign, hours, minutes);
    return zone.has_value();
}

std::optional<Moment> ParseUTCTime(std::string_view text) {
    Reader r(text);
    auto yy = r.Number(2), mo = r.Number(2), d = r.Number(2), h = r.Number(2), mi = r.Number(2);
    if (!yy || !mo || !d || !h || !mi) return std::nullopt;
    int s = 0;
    if (r.Digit()) {
        auto v = r.Number(2);
        if (!v) return std::nullopt;
        s = *v;
    }
    std::optional<int32_t> zone;
    if (!ASN1Zone(r, true, zone) || !r.AtEnd()) return std::nullopt;
    Civil c{*yy < 50 ? 2000 + *yy : 1900 + *yy, *mo, *d, *h, *mi, s, 0};
    return Finish(c, zone);
}

std::optional<Moment> ParseGeneralizedTime(std::string_view text) {
    Reader r(text);
    auto y = r.Number(4), mo = r.Number(2), d = r.Number(2), h = r.Number(2);
    if (!y || !mo || !d || !h) return std::nullopt;
    Civil c{*y, *mo, *d, *h, 0, 0, 0};
    int64_t unit = 3600 * kMicros; // the fraction belongs to the last field given
    if (r.Digit()) {
        auto mi = r.Number(2);
        if (!mi) return std::nullopt;
        c.minute = *mi;
        unit = 60 * kMicros;
        if (r.Digit()) {
            auto s = r.Number(2);
            if (!s) return std::nullopt;
            c.second = *s;
            unit = kMicros;
        }
    }
    int64_t fraction = 0;
    if (r.Take('.') || r.Take(',')) {
        std::string_view digits = r.Digits();
        if (digits.empty()) return std::nullopt;
        fraction = FractionMicros(digits, unit);
    }
    std::optional<int32_t> zone;
    if (!r.AtEnd() && !ASN1Zone(r, false, zone)) return std::nullopt;
    if (!r.AtEnd()) return std::nullopt;
    auto m = Finish(c, zone);
    if (m) m->micros += fraction;
    return m;
}

std::string Printf(const char* format, auto... args) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, format, args...);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// +HH'mm' (Z for UTC) in PDF dates, +HH:MM in the general form.
std::string ZoneText(int32_t zone, bool pdf) {
    if (zone == 0 && pdf) return "Z";
    int32_t a = std::abs(zone);
    return Printf(pdf ? "%c%02d'%02d'" : "%c%02d:%02d", zone < 0 ? '-' : '+', a / 60, a % 60);
}

} // namespace

bool IsForm(int32_t form) {
    using namespace TarvHxDate;
    return form == kFormPDF || form == kFormGeneral || form == kFormUTCTime ||
           form == kFormGeneralizedTime;
}

std::optional<Moment> ParseDate(int32_t form, std::string_view text) {
    switch (form) {
    case TarvHxDate::kFormPDF:
        return ParsePDF(text);
    case TarvHxDate::kFormGeneral:
        return ParseGeneral(text);
    case TarvHxDate::kFormUTCTime:
        return ParseUTCTime(text);
    case TarvHxDate::kFormGeneralizedTime:
        return ParseGeneralizedTime(text);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> FormatDate(int32_t form, const Moment& m) {
    bool utc = form == TarvHxDate::kFormUTCTime || form == TarvHxDate::kFormGeneralizedTime;
    Civil c = ToCivil({m.micros, utc ? 0 : m.zone});
    auto hms = Printf("%02d%02d%02d", c.hour, c.minute, c.second);
    switch (form) {
    case TarvHxDate::kFormPDF:
        if (c.year < 0 || c.year > 9999) return std::nullopt;
        return Printf("D:%04lld%02d%02d", static_cast<long long>(c.year), c.month, c.day) + hms +
               ZoneText(m.zone, true);
    case TarvHxDate::kFormGeneral:
        if (c.year < 0 || c.year > 9999) return std::nullopt;
        return Printf("%04lld-%02d-%02d %02d:%02d:%02d ", static_cast<long long>(c.year), c.month,
                      c.day, c.hour, c.minute, c.second) +
               ZoneText(m.zone, false);
    case TarvHxDate::kFormUTCTime:
        if (c.year < 1950 || c.year > 2049) return std::nullopt;
        return Printf("%02d%02d%02d", static_cast<int>(c.year % 100), c.month, c.day) + hms + "Z";
    case TarvHxDate::kFormGeneralizedTime: {
        if (c.year < 0 || c.year > 9999) return std::nullopt;
        std::string fraction;
        if (c.micro) {
            fraction = Printf(".%06d", c.micro);
            while (fraction.back() == '0')
                fraction.pop_back();
        }
        return Printf("%04lld%02d%02d", static_cast<long long>(c.year), c.month, c.day) + hms +
               fraction + "Z";
    }
    default:
        return std::nullopt;
    }
}

std::string LocalisedText(const TarvDateRec& r) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string month =
        r.month >= 1 && r.month <= 12 ? kMonths[r.month - 1] : Printf("%d", r.month);
    return Printf("%d ", r.day) + month +
           Printf(" %d %02d:%02d:%02d", r.year, r.hour, r.minute, r.second);
}

} // namespace tarv::host::date
