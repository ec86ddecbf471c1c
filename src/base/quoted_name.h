// File names as the program prints them. A name may hold any byte but "/"
// and NUL: a line end that would start a line of its own, a terminal's
// control sequence, a quote. Such a name is written in C-style quotes, as
// GNU diff and git write them, so that no name can pass for other text and
// patch and git apply read it back as the name it is.
#pragma once

#include <string>
#include <string_view>

namespace nivelo {

/// `name` as it stands when each of its bytes is printable ASCII (the blank
/// included) other than a backslash or a double quote. Otherwise the name
/// in double quotes, with \a \b \t \n \v \f \r for those control
/// characters, \\ and \" for the backslash and the double quote, and a
/// backslash and three octal digits for every other control character,
/// DEL and every byte above 127.
std::string QuotedName(std::string_view name);

}  // namespace nivelo
