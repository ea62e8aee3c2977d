/*
 * Parses version text strictly and orders the results by precedence. Parsing cuts the text from
 * the right: build metadata first, then the pre-release, until three numeric fields remain. The
 * original text is kept beside the parsed fields, so two versions can compare equal while their
 * text differs in the build part. Comparison relies on what parsing has rejected, above all
 * leading zeros in numeric identifiers.
 */
#include "core/SemanticVersion.hpp"

#include <algorithm>
#include <charconv>

namespace kestrun::host {

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// A numeric field: digits without a leading zero (except "0" itself).
std::optional<std::uint64_t> numericField(std::string_view text) {
    if (!allDigits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    // A number above the 64-bit range makes from_chars report an error, so an oversized field
    // invalidates the version instead of wrapping.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool identifierChars(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// Empty parts are kept, so "1..2" gives "1", "" and "2", and empty text gives one empty part.
// Callers depend on this to reject doubled or trailing separators. The views point into `text`,
// which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

/// Precedence of two pre-release identifiers: numbers compare numerically and sort before words.
std::strong_ordering compareIdentifier(const std::string& a, const std::string& b) {
    bool aNumeric = allDigits(a), bNumeric = allDigits(b);
    if (aNumeric && bNumeric) {
        // Without leading zeros the longer number is the larger, and equal lengths compare
        // correctly as text: "9" sorts before "10". No conversion takes place, so identifiers of
        // any length work.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    if (aNumeric != bNumeric) return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    SemanticVersion version;
    version.text_ = std::string(text);

    std::string_view core = text;
    // The plus sign must be handled before the dash, since build metadata may itself hold dashes:
    // "1.2.3+a-b" has no pre-release.
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        for (auto part : split(core.substr(plus + 1), '.')) {
            if (!identifierChars(part)) return std::nullopt;
        }
        core = core.substr(0, plus);
    }
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        for (auto part : split(core.substr(dash + 1), '.')) {
            if (!identifierChars(part) || (allDigits(part) && part.size() > 1 && part[0] == '0')) {
                return std::nullopt;
            }
            version.prerelease_.emplace_back(part);
        }
        core = core.substr(0, dash);
    }
    auto numbers = split(core, '.');
    if (numbers.size() != 3) return std::nullopt;
    auto major = numericField(numbers[0]), minor = numericField(numbers[1]), patch = numericField(numbers[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major_ = *major;
    version.minor_ = *minor;
    version.patch_ = *patch;
    return version;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
    if (auto order = major_ <=> other.major_; order != 0) return order;
    if (auto order = minor_ <=> other.minor_; order != 0) return order;
    if (auto order = patch_ <=> other.patch_; order != 0) return order;
    // With the numbers equal, a version without a pre-release wins: 1.0.0 is greater than
    // 1.0.0-rc.
    if (prerelease_.empty() || other.prerelease_.empty()) {
        return other.prerelease_.size() == prerelease_.size()
                   ? std::strong_ordering::equal
                   : (prerelease_.empty() ? std::strong_ordering::greater : std::strong_ordering::less);
    }
    std::size_t common = std::min(prerelease_.size(), other.prerelease_.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto order = compareIdentifier(prerelease_[i], other.prerelease_[i]); order != 0) return order;
    }
    // All shared identifiers are equal, so the longer list wins: 1.0.0-rc sorts before 1.0.0-rc.1.
    return prerelease_.size() <=> other.prerelease_.size();
}

}  // namespace kestrun::host
