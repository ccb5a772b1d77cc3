#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/filesys/DiscImage.h"
#include "engine/filesys/IBurnItem.h"
#include "engine/filesys/IImage.h"

namespace FileSys {

// A map where file data and metadata interleave at any address: an
// address-ordered list of parts that never overlap, each either a burn item
// placed at an address or a chunk of in-memory sectors.
class FileSysImage2 : public IImage {
public:
    // Makes the burn item of count in-memory sectors of an image from index
    // first, read through the image. The layer that owns the burn items
    // hands it in.
    using SectorItemMaker =
        std::function<std::unique_ptr<Projects::IBurnItem>(IImage* image, std::uint32_t first, std::uint32_t count)>;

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

    // A burn item placed at an address.
    class ItemPart : public ImagePart {
    public:
        ItemPart(std::uint32_t start, std::unique_ptr<Projects::IBurnItem> item)
            : ImagePart(start), item(std::move(item))
        {
        }
        // Only the whole range: a clone of the item.
        std::unique_ptr<Projects::IBurnItem> CreateItem(std::uint32_t first, std::uint32_t count) override;
        std::uint32_t GetSize() const override;

        std::unique_ptr<Projects::IBurnItem> item;
    };

    // A run of in-memory sectors; slot 0 is the part's start.
    class SectorsPart : public ImagePart {
    public:
        SectorsPart(std::uint32_t start, std::uint32_t chunk, const SectorItemMaker& makeItem)
            : ImagePart(start), sectors(chunk, 1), m_makeItem(makeItem)
        {
        }
        // Throws code 4 as well when the map was made without a maker.
        std::unique_ptr<Projects::IBurnItem> CreateItem(std::uint32_t first, std::uint32_t count) override;
        std::uint32_t GetSize() const override { return static_cast<std::uint32_t>(sectors.GetSize()); }

        DiscImage sectors;

    private:
        const SectorItemMaker& m_makeItem;
    };

    explicit FileSysImage2(std::uint32_t chunk, SectorItemMaker makeSectorItem = {});
    // The parts refer to the map's maker.
    FileSysImage2(const FileSysImage2&) = delete;
    FileSysImage2& operator=(const FileSysImage2&) = delete;

    std::uint32_t GetFirstLBA() const override { return 0; }
    std::int64_t GetSize() const override { return m_size; }
    void Write(std::uint32_t lba, SectorBlock block, bool replace) override;
    bool Contains(std::uint32_t lba) const override;
    const std::uint8_t* Read(std::uint32_t lba) const override;

    // Places an item at an address that no part covers; a refused item is
    // deleted.
    void AddItem(std::uint32_t lba, std::unique_ptr<Projects::IBurnItem> item);
    // Index of the first part whose end lies above the address; the part
    // count when none.
    std::size_t FindPart(std::uint32_t lba) const;
    void Clear() { m_parts.clear(); }
    // The sectors the map stands for (the whole disc of a session laid out
    // over a disc's tracks).
    void SetSize(std::uint32_t sectors) { m_size = sectors; }
    const std::vector<std::unique_ptr<ImagePart>>& GetParts() const { return m_parts; }

private:
    bool Covers(std::size_t index, std::uint32_t lba) const;

    std::vector<std::unique_ptr<ImagePart>> m_parts;
    std::uint32_t m_size = 0;
    std::uint32_t m_chunk;
    SectorItemMaker m_makeSectorItem;
};

} // namespace FileSys
