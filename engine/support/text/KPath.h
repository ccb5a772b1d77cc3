#pragma once

#include "engine/support/text/KString.h"

// A path inside a disc project: a leading backslash and backslash
// separators (\dir\file). Normalised on construction.
class KPath : public KString {
public:
    KPath() = default;
    KPath(const KString& text);
    KPath(const char16_t* text);
    KPath(const char* text);

    // Drops one trailing backslash, then one of two leading backslashes.
    void Normalize();
    // The first name, without the leading backslash.
    KString GetFirstComponent() const;
    // Removes the first name, keeping the backslash that follows it.
    void RemoveFirstComponent();
    bool IsValidProjectPath() const;
    // At the last backslash: folder before it, name after it. Without a
    // backslash the folder is empty and the name is the whole text.
    void Split(KString* folder, KString* name) const;
};
