// The checksum dialog: the MD5 digest of the image file, in upper- and
// lower-case hexadecimal.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/framework/forms/FormServices.h"

namespace Quorvex {

using MD5Digest = std::array<std::uint8_t, 16>;

// The digest of the whole file, read in 4096-byte blocks; none when the
// file cannot be opened or read.
std::optional<MD5Digest> MD5File(const std::string& path);
// The 16 bytes in order, two upper-case hexadecimal digits each.
std::string MD5DigestToHex(const MD5Digest& digest);

class IChecksumView {
public:
    virtual ~IChecksumView() = default;
    virtual void SetTexts(const std::string& caption, const std::string& label, const std::string& ok) = 0;
    virtual void SetBusy(bool busy) = 0;
    virtual void SetDigest(const std::string& upper, const std::string& lower) = 0;
    virtual void Close() = 0;
};

class Tfrm_Checksum {
public:
    explicit Tfrm_Checksum(FormServices& services);
    ~Tfrm_Checksum();
    Tfrm_Checksum(const Tfrm_Checksum&) = delete;
    Tfrm_Checksum& operator=(const Tfrm_Checksum&) = delete;

    std::string str_Filename;

    void Attach(IChecksumView& view);
    void Shown();
    void OkClicked();

private:
    void Start();

    FormServices& m_services;
    IChecksumView* m_view = nullptr;
    std::unique_ptr<ITimer> m_start;
    std::unique_ptr<IWorker> m_worker;
    std::optional<MD5Digest> m_digest;
};

} // namespace Quorvex
