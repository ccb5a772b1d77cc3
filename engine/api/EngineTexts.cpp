/*
 * Finds the text for a numeric code, asking four sources in turn: a filled text kept for the code,
 * the host's callback, the loaded language file and the built-in table. GetText writes into a
 * caller's buffer, while Text runs the same search twice, for size and content, and returns a
 * string. One mutex guards the shared state and is held only for short lookups and changes, not
 * while the host's callback runs.
 */
#include "engine/api/EngineTexts.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "engine/support/errors/EngineErrors.h"
#include "engine/support/files/HostPath.h"
#include "engine/support/config/LoadConfigFile.h"

namespace RavIZA {

namespace {

// A language file marks a text it does not translate with this value.
constexpr const char* kUntranslated = "#####";
// Longest current folder the engine accepts, in bytes.
constexpr std::size_t kMaxFolderBytes = 260;

bool HasSeparator(const KString& path)
{
    return path.Find(u'/') >= 0 || path.Find(u'\\') >= 0;
}

} // namespace

// Returns a copy so that the callback can be called after the lock is released. Called under the
// lock, a host that came back into this object would block on the mutex, which is not recursive.
EngineTexts::Host EngineTexts::CurrentHost()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_host;
}

void EngineTexts::SetHostCallback(GetTextEventCallback callback, void* userData)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_host = {callback, userData};
}

// A kept text outranks the other sources until Reset; keeping an empty one amounts to having none.
void EngineTexts::KeepFilled(int code, const KString& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_filled[code] = text;
}

KString EngineTexts::FilledText(int code)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_filled.find(code);
    return found == m_filled.end() ? KString() : found->second;
}

int EngineTexts::CopyOut(const KString& text, char16_t* buffer, std::int32_t* length)
{
    const std::int32_t needed = text.GetLength();
    // `length` brings the buffer's capacity in and takes the text's length out, terminator not
    // counted. A text of 5 units therefore needs a capacity of at least 6. A null buffer gets
    // ErrBufferTooSmall, with the length filled in.
    const std::int32_t capacity = *length;
    *length = needed;
    if (buffer == nullptr || needed >= capacity)
        return ErrBufferTooSmall;
    std::copy(text.WideStr(), text.WideStr() + needed + 1, buffer);
    return ErrNone;
}

int EngineTexts::GetText(int code, char16_t* buffer, std::int32_t* length)
{
    // The filled text was made from the host's or the file's own text.
    const KString filled = FilledText(code);
    if (!filled.IsEmpty())
        return CopyOut(filled, buffer, length);
    const Host host = CurrentHost();
    if (host.callback) {
        const int answer = host.callback(code, buffer, length, host.userData);
        // Any other answer is final, errors included; only ErrTextUnknown passes the question on
        // to the file and the built-in texts.
        if (answer != ErrTextUnknown)
            return answer;
    }
    return Lookup(code, buffer, length);
}

KString EngineTexts::FileText(int code)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_loaded)
        return KString();
    // Codes are padded to four digits: name `English` and code 7 give the key `English.ID_0007`.
    const KString key = KString::Formatted(u"%ls.ID_%04d", m_name.WideStr(), code);
    std::string value;
    if (!m_entries.GetValue(key.Utf8Str(), value) || value == kUntranslated)
        return KString();
    return KString::FromUtf8(value.c_str());
}

int EngineTexts::Lookup(int code, char16_t* buffer, std::int32_t* length)
{
    KString text = FileText(code);
    if (text.IsEmpty()) {
        const char16_t* builtIn = BuiltInErrorText(code);
        if (!builtIn)
            return ErrTextUnknown;
        text = builtIn;
    }
    return CopyOut(text, buffer, length);
}

KString EngineTexts::Text(int code)
{
    const KString filled = FilledText(code);
    if (!filled.IsEmpty())
        return filled;
    const Host host = CurrentHost();
    auto ask = [&](char16_t* buffer, std::int32_t* length) {
        int answer = ErrTextUnknown;
        if (host.callback)
            answer = host.callback(code, buffer, length, host.userData);
        if (answer == ErrTextUnknown)
            answer = Lookup(code, buffer, length);
        return answer;
    };
    std::int32_t length = 0;
    // A size question normally ends in ErrBufferTooSmall, so only an unknown text or a negative
    // length stops here.
    if (ask(nullptr, &length) == ErrTextUnknown || length < 0)
        return KString();
    // The text may change between the two questions (a host answering from
    // its own table); the buffer is terminated whatever is written.
    std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 2, u'\0');
    // For a length of 5 the capacity is 6, just enough for CopyOut, and the buffer has 7 units. If
    // the text has grown in between, the second answer is an error and the result is empty.
    std::int32_t capacity = length + 1;
    if (ask(buffer.data(), &capacity) != ErrNone)
        return KString();
    buffer.back() = u'\0';
    return KString(buffer.data());
}

// Callers must already hold the lock. The entries read so far stay in memory, but FileText ignores
// them while `m_loaded` is false.
void EngineTexts::ForgetFile()
{
    m_loaded = false;
    m_path.Empty();
}

int EngineTexts::SetLanguage(const KString& name, const KString& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The name is changed even if the path is refused below.
    m_name = name;
    if (path.IsEmpty()) {
        ForgetFile();
        return ErrInvalidPath;
    }
    KString full = path;
    // A path with a separator is checked as given; a bare file name is first completed with the
    // current folder.
    if (HasSeparator(path)) {
        if (!CheckPath(path, false)) {
            ForgetFile();
            return ErrInvalidPath;
        }
    } else {
        char folder[kMaxFolderBytes];
        // The size includes the terminator; getcwd returns null for a folder that does not fit,
        // which ends in ErrGeneral.
        if (::getcwd(folder, sizeof(folder)) == nullptr) {
            ForgetFile();
            return ErrGeneral;
        }
        full = KString::FromUtf8(folder);
        AppendBackslash(full);
        full += path;
        if (!CheckPath(full, true)) {
            ForgetFile();
            return ErrInvalidPath;
        }
    }
    m_loaded = true;
    m_path = full;
    // Entries of an earlier file stay unless this one has them; a file
    // that does not read simply adds nothing.
    LoadConfigFile(m_entries, full.Utf8Str());
    return ErrNone;
}

KString EngineTexts::GetLanguageName()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_name;
}

KString EngineTexts::GetLanguagePath()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_path;
}

void EngineTexts::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_host = {};
    m_filled.clear();
    m_name.Empty();
    ForgetFile();
}

} // namespace RavIZA
