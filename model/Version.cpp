/*
 * Parses and compares dotted version texts. Each text is split once into major, minor and patch
 * parts. Validity needs each part to be a signed base-10 integer, while comparisons turn the
 * parts' leading integers into a tuple compared major first.
 */
#include "model/Version.h"

#include <cctype>
#include <climits>
#include <tuple>

namespace ombrelix {
namespace {

struct VersionParts {
    std::string major, minor, patch;
    bool hasPatch = false;  // two dots or more: the patch is a part of its own
};

// With no dot, the whole text becomes major and patch and minor stays empty, so "7" is invalid;
// with one dot ("1.12") the patch repeats the minor ("12").
VersionParts splitVersion(const std::string& v)
{
    VersionParts p;
    const auto first = v.find('.');
    if (first == std::string::npos) {
        p.major = v;
        p.patch = v;
        return p;
    }
    p.major = v.substr(0, first);
    const auto second = v.find('.', first + 1);
    p.minor = v.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    p.patch = v.substr(v.rfind('.') + 1);
    p.hasPatch = second != std::string::npos;
    return p;
}

// An empty text or a bare sign fails.
bool isWholeInteger(const std::string& s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// The leading integer of a part, 0 when it has none; saturates instead of overflowing.
long long leadingInteger(const std::string& s)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    long long value = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        const int digit = s[i] - '0';
        // Stops before value * 10 + digit would pass LLONG_MAX; a negative overflow gives
        // -LLONG_MAX.
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::tuple<long long, long long, long long> numbers(const std::string& v)
{
    const VersionParts p = splitVersion(v);
    // Without a second dot the copied patch is ignored, so "1.12" gives (1, 12, 0).
    return {leadingInteger(p.major), leadingInteger(p.minor), p.hasPatch ? leadingInteger(p.patch) : 0};
}

}

bool isValidVersion(const std::string& v)
{
    const VersionParts p = splitVersion(v);
    return isWholeInteger(p.major) && isWholeInteger(p.minor) && isWholeInteger(p.patch);
}

bool isNewerVersion(const std::string& v, const std::string& ref)
{
    return numbers(v) > numbers(ref);
}

bool isVersionAtLeast(const std::string& v, const std::string& ref)
{
    return numbers(v) >= numbers(ref);
}

}
