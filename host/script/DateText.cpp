// Reading the plug-in's date texts and the engine's Date that reads them.
#include "DateText.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace tarv::host::script {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// A cursor over the text.
struct Reader {
    std::string_view text;
    size_t at = 0;

    bool Blanks() {
        size_t start = at;
        while (at < text.size() && text[at] == ' ')
            ++at;
        return at > start;
    }
    bool AtEnd() const { return at == text.size(); }
    // min to max decimal digits.
    std::optional<int> Digits(size_t min, size_t max) {
        int value = 0;
        size_t n = 0;
        while (n < max && at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            value = value * 10 + (text[at++] - '0');
            ++n;
        }
        if (n < min) return std::nullopt;
        return value;
    }
    std::string_view Word() {
        size_t start = at;
        while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])))
            ++at;
        return text.substr(start, at - start);
    }
    bool Take(char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
};

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool Leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Leap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
int64_t DaysFromEpoch(int64_t year, int month, int day) {
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yoe = year - era * 400;
    int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The zone after the time: its offset east of Greenwich in minutes.
std::optional<int> Zone(Reader& r) {
    std::string_view name = r.Word();
    if (!name.empty() && !SameLetters(name, "GMT") && !SameLetters(name, "UTC"))
        return std::nullopt;
    int sign = r.Take('+') ? 1 : r.Take('-') ? -1 : 0;
    if (sign == 0) return name.empty() ? std::nullopt : std::optional<int>(0);
    auto hours = r.Digits(2, 2), minutes = r.Digits(2, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    return sign * (*hours * 60 + *minutes);
}

duk_ret_t ParseNative(duk_context* ctx) {
    duk_size_t n = 0;
    const char* text = duk_get_lstring(ctx, 0, &n);
    std::optional<double> ms = text ? ParseDateText(std::string_view(text, n)) : std::nullopt;
    if (!ms) return 0; // undefined
    duk_push_number(ctx, *ms);
    return 1;
}

// Takes the engine's Date and the reader; answers the Date that uses the reader first.
constexpr const char* kWrapper = R"JS((function (D, readText) {
    function Date(a) {
        if (!(this instanceof Date)) return D();
        if (arguments.length === 1 && typeof a === 'string') {
            var t = readText(a);
            if (t !== undefined) return new D(t);
        }
        var args = [null];
        for (var i = 0; i < arguments.length; i++) args.push(arguments[i]);
        return new (Function.prototype.bind.apply(D, args))();
    }
    Date.prototype = D.prototype;
    Date.UTC = D.UTC;
    Date.now = D.now;
    Date.parse = function (s) {
        var t = readText(String(s));
        return t !== undefined ? t : D.parse(s);
    };
    Object.defineProperty(D.prototype, 'constructor',
                          {value: Date, writable: true, configurable: true});
    return Date;
}))JS";

} // namespace

std::optional<double> ParseDateText(std::string_view text) {
    Reader r{text};
    r.Blanks();
    auto day = r.Digits(1, 2);
    if (!day || !r.Blanks()) return std::nullopt;
    std::string_view name = r.Word();
    int month = 0;
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (SameLetters(name, kMonths[i])) month = static_cast<int>(i) + 1;
    if (month == 0 || !r.Blanks()) return std::nullopt;
    auto year = r.Digits(4, 4);
    if (!year || !r.Blanks()) return std::nullopt;
    auto hour = r.Digits(2, 2);
    if (!hour || !r.Take(':')) return std::nullopt;
    auto minute = r.Digits(2, 2);
    if (!minute || !r.Take(':')) return std::nullopt;
    auto second = r.Digits(2, 2);
    if (!second || !r.Blanks()) return std::nullopt;
    auto zone = Zone(r);
    r.Blanks();
    if (!zone || !r.AtEnd()) return std::nullopt;
    if (*day < 1 || *day > DaysIn(*year, month) || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    int64_t seconds = DaysFromEpoch(*year, month, *day) * 86400 + *hour * 3600 + *minute * 60 +
                      *second - *zone * 60;
    return static_cast<double>(seconds) * 1000.0;
}

void InstallDateText(duk_context* ctx) {
    duk_push_global_object(ctx);
    duk_eval_string(ctx, kWrapper);
    duk_get_prop_string(ctx, -2, "Date");
    duk_push_c_function(ctx, &ParseNative, 1);
    duk_call(ctx, 2);
    duk_put_prop_string(ctx, -2, "Date");
    duk_pop(ctx);
}

} // namespace tarv::host::script
