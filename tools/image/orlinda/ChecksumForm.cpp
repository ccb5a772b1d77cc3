/*
 * Computes the MD5 digest of a file and shows it in a dialog. After Shown a timer starts the
 * worker, which hashes the file into m_digest; the completion callback then formats the result and
 * fills the view. Attach has to run and the file name has to be set before Shown, as the later
 * steps use both.
 */
#include "tools/image/orlinda/ChecksumForm.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <vector>

namespace Quorvex {

std::optional<MD5Digest> MD5File(const std::string& path)
{
    // The file and the context carry their own deleters, so each early return below releases them.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        return std::nullopt;
    std::vector<unsigned char> block(4096);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
        if (got > 0 && EVP_DigestUpdate(context.get(), block.data(), got) != 1)
            return std::nullopt;
        // A short read means the end of the file or an error, and ferror tells them apart after
        // the loop. A file of 10000 bytes gives 4096, 4096 and 1808; one of exactly 4096 ends on a
        // read of 0.
        if (got < block.size())
            break;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    MD5Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size())
        return std::nullopt;
    return digest;
}

std::string MD5DigestToHex(const MD5Digest& digest)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : digest) {
        // High half first: 0x3F gives "3" and then "F".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

Tfrm_Checksum::Tfrm_Checksum(FormServices& services) : m_services(services)
{
    m_start = m_services.timers.Create(100, true, [this] { Start(); });
}

Tfrm_Checksum::~Tfrm_Checksum()
{
    // The job writes m_digest, which is declared after m_worker and would otherwise be destroyed
    // before it.
    m_worker.reset();
}

void Tfrm_Checksum::Attach(IChecksumView& view)
{
    m_view = &view;
    m_view->SetTexts(m_services.Translate("v12.0", "Checksum", "Checksum"),
                     "MD5:", m_services.Translate("Buttons", "OK", "OK"));
}

void Tfrm_Checksum::Shown()
{
    m_start->Start();
}

// The digest is read on a worker, so the dialog keeps painting on a large
// image; the fields change on the GUI thread when it is done.
void Tfrm_Checksum::Start()
{
    m_view->SetBusy(true);
    // The worker gets its own copy, so it does not read str_Filename from another thread.
    const std::string path = str_Filename;
    m_worker = m_services.workers.Start([this, path] { m_digest = MD5File(path); },
                                        [this] {
                                            std::string upper, lower;
                                            if (m_digest) {
                                                upper = MD5DigestToHex(*m_digest);
                                                for (char c : upper)
                                                    lower += static_cast<char>(std::tolower(c));
                                            }
                                            // Without a digest both texts are empty, so no earlier
                                            // value stays beside the error box.
                                            m_view->SetDigest(upper, lower);
                                            m_view->SetBusy(false);
                                            if (!m_digest)
                                                m_services.messages.Show("Unable to read the file:\r" + str_Filename,
                                                                         MessageKind::Error, MessageButtons::Ok);
                                        });
}

void Tfrm_Checksum::OkClicked()
{
    m_view->Close();
}

} // namespace Quorvex
