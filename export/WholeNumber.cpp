#include "export/WholeNumber.h"

namespace ombrelix {

WholeNumberReading ReadWholeNumber(const std::string& text, int min, int max)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {WholeNumberVerdict::Empty, 0};
    const std::size_t end = text.find_last_not_of(" \t") + 1;
    std::size_t i = first;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-')
        ++i;
    if (i == end)
        return {WholeNumberVerdict::NotWhole, 0};
    // The magnitude, held at a bound past every int so that any number of digits reads
    // as too small or too large instead of wrapping around.
    constexpr long long beyond = 10'000'000'000LL;
    long long magnitude = 0;
    for (; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return {WholeNumberVerdict::NotWhole, 0};
        magnitude = magnitude >= beyond ? beyond : magnitude * 10 + (c - '0');
    }
    const long long n = negative ? -magnitude : magnitude;
    if (n < min)
        return {WholeNumberVerdict::TooSmall, 0};
    if (n > max)
        return {WholeNumberVerdict::TooLarge, 0};
    return {WholeNumberVerdict::Taken, static_cast<int>(n)};
}

}
