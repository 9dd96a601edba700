#pragma once
// Text between the game (UTF-8) and Java (UTF-16). Broken input never fails: an invalid UTF-8
// sequence or an unpaired surrogate becomes U+FFFD, so a host text always arrives as something.
#include <string>
#include <string_view>

namespace horde {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace horde
