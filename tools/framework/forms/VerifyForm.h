// The verify dialog: reads the selected entries of the open session
// back through the engine, one job per entry, and logs every file read,
// grouped by folder, in colour, with counts of files and errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/FormServices.h"
#include "tools/framework/forms/SessionEntryList.h"

namespace Quorvex {

class TQuorvexSDK;

namespace VerifyColor {
inline constexpr std::uint32_t Heading = 0x000000;
inline constexpr std::uint32_t Good = 0x008000;
inline constexpr std::uint32_t Failed = 0xFF0000;
inline constexpr std::uint32_t Closing = 0x0000FF;
} // namespace VerifyColor

class IVerifyView : public ICaptionedView {
public:
    virtual void AddLine(const std::string& text, std::uint32_t color) = 0;
    virtual void SetName(const std::string& text) = 0;
    virtual void SetFiles(const std::string& text) = 0;
    virtual void SetErrors(const std::string& text) = 0;
    virtual void SetButton(const std::string& text, bool enabled, bool focused) = 0;
    virtual void Close() = 0;
};

class Tfrm_Verify {
public:
    Tfrm_Verify(TQuorvexSDK& burner, FormServices& services);
    ~Tfrm_Verify();
    Tfrm_Verify(const Tfrm_Verify&) = delete;
    Tfrm_Verify& operator=(const Tfrm_Verify&) = delete;

    std::vector<SessionEntry> Entries;

    void Attach(IVerifyView& view) { m_view = &view; }
    void Shown();
    // Cancel while running, OK at the end.
    void ButtonClicked();

    int Files() const { return m_files; }
    int Errors() const { return m_errors; }
    bool Done() const { return m_done; }

private:
    void Next();
    void StartVerify();
    void FileRead(const std::string& file);
    void FileFailed(const std::string& file, const std::string& error);
    // The file being read came to its end without an error.
    void FileGood();
    void JobDone();
    void Finish();
    void Log(const std::string& text, std::uint32_t color);
    std::string T(const char* section, const char* key, const char* text) const;

    TQuorvexSDK& m_burner;
    FormServices& m_services;
    IVerifyView* m_view = nullptr;
    std::unique_ptr<ITimer> m_start;
    std::size_t m_next = 0;
    int m_files = 0, m_errors = 0, m_lines = 0;
    bool m_cancelled = false, m_waiting = false, m_done = false;
    std::string m_currentFolder, m_error, m_filesWord, m_errorsWord;
    std::string m_reading; // the file read last, until its verdict is logged
};

} // namespace Quorvex
