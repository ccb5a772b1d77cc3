#pragma once

// Characters that disc names may not hold; each set applies only to
// characters above code 31 (control characters are handled on their own).

// Joliet names: * / : ; ? and backslash.
inline constexpr char16_t kJolietForbiddenChars[] = u"*/:;?\\";
// UDF names: / : * ? " < > | (a backslash is an ordinary character of a
// host's name and is kept).
inline constexpr char16_t kUdfForbiddenChars[] = u"/:*?\"<>|";
