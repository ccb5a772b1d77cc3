/*
 * Decides whether names, file sizes and folder depths fit an ISO 9660 level; names are judged
 * here, not changed. CreateNameChecker picks the checker for a level and may wrap it in a
 * decorator. In a level checker the public name tests pass the name through Prepared, which may
 * upper-case it, and hand the result to the level's own FileTest or DirNameTest. The decorator
 * answers name tests and limits itself and forwards size, depth and the upper-case flag to the
 * checker it owns.
 */
#include "engine/filesys/iso/ISOLevelChecker.h"

namespace FileSys::ISOLib {

namespace {

constexpr std::uint64_t kTwoGiB = std::uint64_t(1) << 31;

bool IsDChar(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool AllDChars(const KString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (!IsDChar(text.GetAt(i)))
            return false;
    // Empty text passes, which lets level 1 accept a name with an empty extension.
    return true;
}

bool AllBelow128(const KString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (text.GetAt(i) >= 128)
            return false;
    return true;
}

// Cuts at the last dot, so "A.B.C" gives base "A.B" and extension "C". The name must hold a dot;
// callers make sure of that with a test beforehand.
void SplitName(const KString& name, KString& base, KString& extension)
{
    const int dot = name.ReverseFind(u'.');
    base = name.Left(dot);
    extension = name.Mid(dot + 1);
}

// Not empty, holds a '.', base and extension ASCII, under 128 characters.
bool CommonFileTest(const KString& name)
{
    if (name.IsEmpty() || name.Find(u'.') < 0 || name.GetLength() >= 128)
        return false;
    KString base, extension;
    SplitName(name, base, extension);
    return AllBelow128(base) && AllBelow128(extension);
}

// A negative longest lifts the length limit. A dot anywhere refuses the name; other characters are
// left for the caller to check.
bool DirTest(const KString& name, int longest)
{
    return !name.IsEmpty() && name.Find(u'.') < 0 && (longest < 0 || name.GetLength() <= longest);
}

class LevelCheckerBase : public IISOLevelChecker {
public:
    void SetUpperCaseFirst(bool flag) override { m_upperCaseFirst = flag; }
    bool AcceptFileName(const KString& name) const override { return FileTest(Prepared(name)); }
    bool AcceptDirName(const KString& name) const override { return DirNameTest(Prepared(name)); }
    // Levels 1, 2 and 4 use this limit: 2147483647 bytes pass, 2147483648 do not. Level 3
    // overrides it.
    bool AcceptFileSize(std::uint64_t size) const override { return size < kTwoGiB; }
    // Eight levels counting the root: its children are at 1, so 7 is the
    // deepest folder.
    bool AcceptDepth(int level, bool lifted) const override { return lifted || level < 8; }

protected:
    // Runs before the level's tests, so with the flag set "readme.txt" is judged as "README.TXT"
    // and passes level 1, which refuses lower-case letters. Virtual so that a level can ignore the
    // flag.
    virtual KString Prepared(const KString& name) const { return m_upperCaseFirst ? name.Upper() : name; }
    virtual bool FileTest(const KString& name) const = 0;
    virtual bool DirNameTest(const KString& name) const = 0;

private:
    bool m_upperCaseFirst = false;
};

class ISOLevel1Checker : public LevelCheckerBase {
public:
    NameLimits GetFileLimits() const override { return kISOLevel1FileLimits; }
    NameLimits GetDirLimits() const override { return kISOLevel1DirLimits; }

protected:
    bool FileTest(const KString& name) const override
    {
        if (!CommonFileTest(name) || name.GetLength() > 31)
            return false;
        KString base, extension;
        SplitName(name, base, extension);
        // One part may be empty but not both: "README." passes, "." does not. "A.B.C" gets through
        // here and fails below, because its base "A.B" holds a dot, which is not a d-character.
        if (base.GetLength() > 8 || extension.GetLength() > 3 || (base.IsEmpty() && extension.IsEmpty()))
            return false;
        return AllDChars(base) && AllDChars(extension);
    }
    bool DirNameTest(const KString& name) const override { return DirTest(name, 8) && AllDChars(name); }
};

// Looser than level 1: 31 characters in total, dot included, however they are split between base
// and extension, and file names need only be ASCII.
class ISOLevel2Checker : public LevelCheckerBase {
public:
    NameLimits GetFileLimits() const override { return kISOLevel2FileLimits; }
    NameLimits GetDirLimits() const override { return kISOLevel2DirLimits; }

protected:
    bool FileTest(const KString& name) const override { return CommonFileTest(name) && name.GetLength() < 32; }
    bool DirNameTest(const KString& name) const override { return DirTest(name, 31); }
};

class ISOLevel3Checker : public LevelCheckerBase {
public:
    bool AcceptFileSize(std::uint64_t) const override { return true; }
    NameLimits GetFileLimits() const override { return kISOLevel3FileLimits; }
    NameLimits GetDirLimits() const override { return kISOLevel3DirLimits; }

protected:
    bool FileTest(const KString& name) const override { return CommonFileTest(name); }
    bool DirNameTest(const KString& name) const override { return DirTest(name, -1); }
};

// Level 4 keeps the case of names; its tests always see them upper-cased.
class ISORomeoChecker : public LevelCheckerBase {
public:
    NameLimits GetFileLimits() const override { return kISOLevel3FileLimits; }
    NameLimits GetDirLimits() const override { return kISOLevel3DirLimits; }

protected:
    KString Prepared(const KString& name) const override { return name.Upper(); }
    bool FileTest(const KString& name) const override { return CommonFileTest(name); }
    bool DirNameTest(const KString& name) const override { return DirTest(name, -1); }
};

// Owns the wrapped checker and forwards each call to it, so a subclass overrides only the answers
// it changes. The inner pointer must not be null, as it is used without a test.
class ISOCheckerDecoratorBase : public IISOLevelChecker {
public:
    explicit ISOCheckerDecoratorBase(std::unique_ptr<IISOLevelChecker> inner) : m_inner(std::move(inner)) {}

    void SetUpperCaseFirst(bool flag) override { m_inner->SetUpperCaseFirst(flag); }
    bool AcceptFileName(const KString& name) const override { return m_inner->AcceptFileName(name); }
    bool AcceptDirName(const KString& name) const override { return m_inner->AcceptDirName(name); }
    bool AcceptFileSize(std::uint64_t size) const override { return m_inner->AcceptFileSize(size); }
    NameLimits GetFileLimits() const override { return m_inner->GetFileLimits(); }
    NameLimits GetDirLimits() const override { return m_inner->GetDirLimits(); }
    bool AcceptDepth(int level, bool lifted) const override { return m_inner->AcceptDepth(level, lifted); }

private:
    std::unique_ptr<IISOLevelChecker> m_inner;
};

// Relaxes names only. Over level 1, "My long title.text" is accepted, while the 2 GiB limit and
// the depth rule still come from the wrapped checker. Names are tested as given, without going
// through the inner Prepared.
class ISOLongNamesCheckerDecorator : public ISOCheckerDecoratorBase {
public:
    using ISOCheckerDecoratorBase::ISOCheckerDecoratorBase;

    bool AcceptFileName(const KString& name) const override { return CommonFileTest(name); }
    bool AcceptDirName(const KString& name) const override { return DirTest(name, -1); }
    NameLimits GetFileLimits() const override { return kISOLongFileLimits; }
    NameLimits GetDirLimits() const override { return kISOLongDirLimits; }
};

} // namespace

std::unique_ptr<IISOLevelChecker> CreateNameChecker(int level, bool longNamesAllowed)
{
    std::unique_ptr<IISOLevelChecker> checker;
    switch (level) {
    case 1: checker = std::make_unique<ISOLevel1Checker>(); break;
    case 2: checker = std::make_unique<ISOLevel2Checker>(); break;
    case 3: checker = std::make_unique<ISOLevel3Checker>(); break;
    case 4: checker = std::make_unique<ISORomeoChecker>(); break;
    // Returns before the wrapping below, so the decorator is not built around a null checker.
    default: return nullptr;
    }
    if (longNamesAllowed)
        checker = std::make_unique<ISOLongNamesCheckerDecorator>(std::move(checker));
    return checker;
}

} // namespace FileSys::ISOLib
