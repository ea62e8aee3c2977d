#include "domain/NameSkeleton.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <stdexcept>

namespace kestrun::domain {
namespace {

// The ICU objects are made once; their const functions may be called from any number of threads at once.
struct Unicode {
    USpoofChecker* spoof = nullptr;
    const icu::Normalizer2* compatible = nullptr;
    const icu::Normalizer2* folded = nullptr;

    Unicode() {
        UErrorCode status = U_ZERO_ERROR;
        spoof = uspoof_open(&status);
        compatible = icu::Normalizer2::getNFKCInstance(status);
        folded = icu::Normalizer2::getNFKCCasefoldInstance(status);
        if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
    }
    ~Unicode() { uspoof_close(spoof); }
    Unicode(const Unicode&) = delete;
    Unicode& operator=(const Unicode&) = delete;
};

const Unicode& unicode() {
    static const Unicode instance;
    return instance;
}

// Full-width and other compatibility forms become their plain letters, then the look-alike mapping. Case
// is folded only after it: a Cyrillic "В" looks like "B", its small form "в" like nothing Latin. The
// mapping yields capitals ("0" becomes "O"), so it runs once more on the folded text. Names compare
// regardless of case, so the mapping starts from the capitals: a small "i" has no look-alike, its capital
// looks like "l", and "mika" must meet "MIKA" as "в" meets "B".
icu::UnicodeString lookAlikeForm(const icu::UnicodeString& name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString form;
    icu::UnicodeString plain = unicode().compatible->normalize(name, status);
    plain.toUpper(icu::Locale::getRoot());
    uspoof_getSkeletonUnicodeString(unicode().spoof, 0, plain, form, &status);
    plain = unicode().folded->normalize(form, status);
    uspoof_getSkeletonUnicodeString(unicode().spoof, 0, plain, form, &status);
    // Only text that is no valid UTF-8 fails, and such a name never gets this far; it stays as it is.
    return U_SUCCESS(status) ? form : name;
}

}  // namespace

std::string nameSkeleton(const std::string& name) {
    std::string skeleton;
    lookAlikeForm(icu::UnicodeString::fromUTF8(name)).toUTF8String(skeleton);
    return skeleton;
}

}  // namespace kestrun::domain
