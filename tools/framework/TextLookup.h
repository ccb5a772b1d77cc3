// The texts a program shows: the English default given at each call site,
// replaced by the program's language file when it has one. The file is the
// first "*.lng" in the program's folder, an INI text whose [Language]
// Codepage names the Windows code page it is written in.
#pragma once

#include <string>
#include <string_view>

namespace Quorvex {

class TextLookup {
public:
    // Looks for the language file in the folder (the program's own folder
    // when empty) and reads its code page. Without one, every lookup gives
    // its default.
    void GetTranslation(const std::string& folder = {});

    // The text of [section] key, or the default when there is no language
    // file, the file is gone or unreadable, or it lacks the key. A key
    // present with an empty value gives the empty text. The file is read
    // anew on every call, so an edited file takes effect at once.
    std::string Translate(std::string_view section, std::string_view key, std::string_view defaultText) const;

    const std::string& LangFile() const { return m_langFile; }
    int CodePage() const { return m_codePage; }

private:
    std::string m_langFile;
    int m_codePage = 0;
};

// Of several "*.lng" files the first in byte order of their names; empty
// when the folder holds none.
std::string FindLanguageFile(const std::string& folder);

// The lookup of the running program, filled by its main window at start.
TextLookup& ProgramTexts();
// ProgramTexts().Translate(...).
std::string Translate(std::string_view section, std::string_view key, std::string_view defaultText);

// A decimal integer with an optional sign and surrounding blanks; the
// fallback for anything else, or a number out of range.
int ParseIniInteger(std::string_view text, int fallback);

} // namespace Quorvex
