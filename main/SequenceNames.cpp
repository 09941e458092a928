/*
 * Splits a media path at its last '/' and last '.', and finds the numbered image run around one
 * file. The digits ending the stem give the number and how it is written. Names built by
 * sequenceFileName are then probed downward and upward through an existence test until one is
 * missing.
 */
#include "main/SequenceNames.h"

#include <cstdio>
#include <filesystem>

#include "main/StartupRules.h"

namespace ombrelix {

MediaPathParts splitMediaPath(const std::string& path)
{
    MediaPathParts parts;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        parts.fileName = path;
    } else {
        parts.directory = path.substr(0, slash);
        parts.fileName = path.substr(slash + 1);
    }
    const std::size_t dot = parts.fileName.rfind('.');
    if (dot != std::string::npos)
        parts.baseName = parts.fileName.substr(0, dot);
    return parts;
}

namespace {

std::string nameOf(const SequencePattern& p, const std::string& format, long long number)
{
    return sequenceFileName(p.directory, p.prefix, format, number, 0, p.extension);
}

// Numbers below `number` whose files exist without a gap; returns the lowest one.
long long runDown(const SequencePattern& p, const std::string& format, long long number,
                  const std::function<bool(const std::string&)>& exists)
{
    while (number > 0 && exists(nameOf(p, format, number - 1)))
        --number;
    return number;
}

long long runUp(const SequencePattern& p, const std::string& format, long long number,
                const std::function<bool(const std::string&)>& exists)
{
    // Numbers stay far below the range where the text of a number could overflow.
    while (number < 999999999999LL && exists(nameOf(p, format, number + 1)))
        ++number;
    return number;
}

}  // namespace

SequencePattern findSequence(const std::string& path, const std::function<bool(const std::string&)>& existsIn)
{
    // Without a given test, a file counts when it is a regular file; a failing check counts as
    // missing, since the error code is swallowed.
    const std::function<bool(const std::string&)> exists = existsIn ? existsIn : [](const std::string& file) {
        std::error_code ec;
        return std::filesystem::is_regular_file(file, ec);
    };

    SequencePattern p;
    const MediaPathParts parts = splitMediaPath(path);
    p.directory = parts.directory;
    std::string stem = parts.fileName;
    const std::size_t dot = parts.fileName.rfind('.');
    if (dot != std::string::npos) {
        p.extension = parts.fileName.substr(dot);
        stem = parts.fileName.substr(0, dot);
    }
    std::size_t start = stem.size();
    // Walks back over the trailing digits: the stem img0042 gives start 3, prefix img, number 0042
    // and four digits.
    while (start > 0 && stem[start - 1] >= '0' && stem[start - 1] <= '9')
        --start;
    p.prefix = stem.substr(0, start);
    const std::string number = stem.substr(start);
    p.digits = static_cast<int>(number.size());
    p.format = "%d";
    // Widths the file namer cannot write (ten digits and more) are not a sequence.
    if (p.digits == 0 || p.digits > 9) {
        p.prefix = stem;
        p.digits = 0;
        p.first = p.last = 0;
        return p;
    }
    const long long n = std::stoll(number);
    const std::string padded = "%0" + std::to_string(p.digits) + "d";
    // A leading zero fixes the padded writing; a lone 0 stays %d.
    if (number[0] == '0' && p.digits > 1) {
        p.format = padded;
    } else if (p.digits > 1 && runDown(p, padded, n, exists) < runDown(p, "%d", n, exists)) {
        p.format = padded;
    }
    // Both ends are searched with the chosen format from the chosen number, so first <= n <= last
    // and count() is at least one.
    p.first = runDown(p, p.format, n, exists);
    p.last = runUp(p, p.format, n, exists);
    return p;
}

}
