#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesys/DiscImage.h"
#include "engine/filesys/IImage.h"
#include "engine/projects/IBurnItem.h"

namespace FileSys {

// A map where file data and metadata interleave at any address: an
// address-ordered list of parts that never overlap, each either a burn item
// placed at an address or a chunk of in-memory sectors.
class FileSysImage2 : public IImage {
public:
    class ImagePart {
    public:
        explicit ImagePart(std::uint32_t start) : start(start) {}
        // A new item for count sectors from first; throws code 4 for a range
        // the part cannot give.
        virtual std::unique_ptr<Projects::IBurnItem> CreateItem(std::uint32_t first, std::uint32_t count) = 0;
        virtual std::uint32_t GetSize() const = 0;
        virtual ~ImagePart() = default;

        std::uint32_t start;
    };

    // A burn item placed at an address; the item is not owned.
    class ItemPart : public ImagePart {
    public:
        ItemPart(std::uint32_t start, Projects::IBurnItem* item) : ImagePart(start), item(item) {}
        // Only the whole range: a clone of the item.
        std::unique_ptr<Projects::IBurnItem> CreateItem(std::uint32_t first, std::uint32_t count) override;
        std::uint32_t GetSize() const override;

        Projects::IBurnItem* item;
    };

    // A run of in-memory sectors; slot 0 is the part's start.
    class SectorsPart : public ImagePart {
    public:
        SectorsPart(std::uint32_t start, std::uint32_t chunk) : ImagePart(start), sectors(chunk, 1) {}
        std::unique_ptr<Projects::IBurnItem> CreateItem(std::uint32_t first, std::uint32_t count) override;
        std::uint32_t GetSize() const override { return static_cast<std::uint32_t>(sectors.GetSize()); }

        DiscImage sectors;
    };

    explicit FileSysImage2(std::uint32_t chunk);

    std::uint32_t GetFirstLBA() const override { return 0; }
    std::int64_t GetSize() const override { return m_size; }
    void Write(std::uint32_t lba, SectorBlock block, bool replace) override;
    bool Contains(std::uint32_t lba) const override;
    const std::uint8_t* Read(std::uint32_t lba) const override;

    // Places an item at an address that no part covers.
    void AddItem(std::uint32_t lba, Projects::IBurnItem* item);
    // Index of the first part whose end lies above the address; the part
    // count when none.
    std::size_t FindPart(std::uint32_t lba) const;
    void Clear() { m_parts.clear(); }
    const std::vector<std::unique_ptr<ImagePart>>& GetParts() const { return m_parts; }

private:
    bool Covers(std::size_t index, std::uint32_t lba) const;

    std::vector<std::unique_ptr<ImagePart>> m_parts;
    std::uint32_t m_size = 0;
    std::uint32_t m_chunk;
};

} // namespace FileSys
