#include "records/number_picture.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace vortelan {

namespace {

// Every decimal digit of the double: it is m x 2^q with m a whole number,
// so -q fractional digits hold it exactly.
std::string exact_decimal(double magnitude) {
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const int precision = std::max(0, std::min(1100, 53 - exponent));
    std::string text(static_cast<std::size_t>(precision) + 320, '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed, precision);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

}  // namespace

std::string picture_3_3(double value) {
    constexpr std::size_t kWidth = 7;
    if (!std::isfinite(value)) return "%" + std::to_string(value);

    std::string digits = exact_decimal(std::fabs(value));
    const std::size_t point = digits.find('.');
    std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
    std::string decimals = point == std::string::npos ? "" : digits.substr(point + 1);
    decimals.resize(4, '0');

    // Half a unit of the third decimal or more rounds up, carrying left.
    std::string rounded = whole + decimals.substr(0, 3);
    if (decimals[3] >= '5') {
        std::size_t i = rounded.size();
        while (i > 0 && rounded[i - 1] == '9') rounded[--i] = '0';
        if (i == 0) {
            rounded.insert(rounded.begin(), '1');
        } else {
            ++rounded[i - 1];
        }
    }
    whole = rounded.substr(0, rounded.size() - 3);
    const std::string fraction = rounded.substr(rounded.size() - 3);
    const bool negative = std::signbit(value) && rounded.find_first_not_of('0') != std::string::npos;

    std::string text = (negative ? "-" : "") + whole + "." + fraction;
    if (text.size() > kWidth) return "%" + text;
    return std::string(kWidth - text.size(), ' ') + text;
}

}  // namespace vortelan
