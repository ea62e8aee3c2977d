#pragma once

#include <string>

namespace kestrun::domain {

// The form in which two names that look alike are equal: the confusable skeleton of Unicode's security
// mechanisms (UTS #39), so Cyrillic "о" and Latin "o", "rn" and "m", "0" and "O" meet. User names are
// unique regardless of letter case, so the skeleton is taken of the case-folded name and folded again:
// "0wner" then looks like "owner", not only like "Owner". Only for comparing; never shown.
std::string nameSkeleton(const std::string& name);

}  // namespace kestrun::domain
