#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "engine/support/public/kestrom.h"
#include "engine/support/config/KConfigContainer.h"
#include "engine/support/text/KString.h"

namespace RavIZA {

// Where the engine's texts come from, in this order: the host's text
// callback, the loaded language file ("<language>.ID_%04d" keys, UTF-8
// values, "#####" for untranslated), the built-in English table.
// Callable from any thread; the host callback runs with no lock held.
class EngineTexts {
public:
    // The export: host callback first (unless it answers 25), then
    // Lookup. *length is the capacity in characters on entry.
    int GetText(int code, char16_t* buffer, std::int32_t* length);
    // The engine's own lookup behind the host callback: 0 copied, 25
    // unknown code (nothing written), 26 too small (*length = needed
    // characters without the terminator, nothing copied).
    int Lookup(int code, char16_t* buffer, std::int32_t* length);
    // A text for the engine's own use; empty when no source knows it.
    KString Text(int code);

    // The filled text of a code's last report; answered for that code
    // before every other source.
    void KeepFilled(int code, const KString& text);

    void SetHostCallback(GetTextEventCallback callback, void* userData);
    // 0 loaded, 7 bad or missing file, 4 when the current folder cannot
    // be read. The name is kept in every case.
    int SetLanguage(const KString& name, const KString& path);
    KString GetLanguageName();
    KString GetLanguagePath();
    // Host callback, name, path and loaded flag cleared: built-in texts.
    void Reset();

private:
    struct Host {
        GetTextEventCallback callback = nullptr;
        void* userData = nullptr;
    };
    Host CurrentHost();
    // The file's text of a code, empty when absent or untranslated.
    KString FileText(int code);
    KString FilledText(int code);
    // Copies a text by the buffer convention of GetText.
    static int CopyOut(const KString& text, char16_t* buffer, std::int32_t* length);
    void ForgetFile();

    std::mutex m_lock;
    Host m_host;
    KConfigContainer m_entries;
    KString m_name;
    KString m_path;
    bool m_loaded = false;
    std::map<int, KString> m_filled;
};

} // namespace RavIZA
