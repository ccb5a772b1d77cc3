#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/filesys/DiscImage.h"
#include "engine/filesys/IBurnItem.h"
#include "engine/filesys/IImage.h"

namespace FileSys {

// The burn items that carry a session's file contents, in writing order;
// the list owns them.
class BurnItemList {
public:
    // A null item is refused (false).
    bool Add(std::unique_ptr<Projects::IBurnItem> item);
    // Puts the item before the others; a null item is refused (false).
    bool AddFront(std::unique_ptr<Projects::IBurnItem> item);
    void Clear() { m_items.clear(); }
    std::size_t Count() const { return m_items.size(); }
    Projects::IBurnItem* At(std::size_t index) const { return m_items[index].get(); }
    // Sum of the items' sector counts; items still of unknown length are
    // skipped.
    std::uint32_t GetSectorCount() const;

private:
    std::vector<std::unique_ptr<Projects::IBurnItem>> m_items;
};

// The map of a data session: in-memory sectors from the head start on, an
// optional tail area after the file data, and the items for everything
// else.
class FileSysImage : public IImage {
public:
    static constexpr std::uint32_t kNoTail = 0xFFFFFFFFu;

    FileSysImage();

    std::uint32_t GetFirstLBA() const override { return m_headStart; }
    // -1 without a tail, else up to the end of the tail.
    std::int64_t GetSize() const override;
    void Write(std::uint32_t lba, SectorBlock block, bool replace) override;
    bool Contains(std::uint32_t lba) const override;
    const std::uint8_t* Read(std::uint32_t lba) const override;

    // Generated ranges count as contained; a sector read there stays valid
    // until the next read of another generated sector, and one thread at a
    // time reads them.
    std::unique_ptr<ISectorGenerator> AddGenerator(std::unique_ptr<ISectorGenerator> generator) override;

    // The map takes the item; a null item is refused (false).
    bool AddItem(std::unique_ptr<Projects::IBurnItem> item) { return m_items.Add(std::move(item)); }
    bool InsertItemFront(std::unique_ptr<Projects::IBurnItem> item) { return m_items.AddFront(std::move(item)); }
    const BurnItemList& GetItems() const { return m_items; }
    void Reset();
    // Grow the head (tail) to at least n slots; returns its size.
    std::uint32_t ExtendFileSysPart(std::uint32_t n);
    std::uint32_t ExtendDiscPart(std::uint32_t n);

    // Set by the project that lays the session out.
    std::uint32_t headStart() const { return m_headStart; }
    std::uint32_t tailStart() const { return m_tailStart; }
    void SetHeadStart(std::uint32_t lba) { m_headStart = lba; }
    void SetTailStart(std::uint32_t lba) { m_tailStart = lba; }
    // Sectors of the leading and trailing file-system parts.
    std::uint32_t HeadSectors() const { return static_cast<std::uint32_t>(m_head.GetSize()); }
    std::uint32_t TailSectors() const { return static_cast<std::uint32_t>(m_tail.GetSize()); }

private:
    // The area holding the address and the index in it; throws below the
    // head start.
    DiscImage& Route(std::uint32_t lba, std::uint32_t& index) const;
    const ISectorGenerator* GeneratorFor(std::uint32_t lba) const;

    // The sectors the last generator call made.
    class GeneratedSectors : public IImage {
    public:
        std::uint32_t GetFirstLBA() const override { return 0; }
        std::int64_t GetSize() const override { return -1; }
        void Write(std::uint32_t lba, SectorBlock block, bool replace) override;
        bool Contains(std::uint32_t lba) const override { return m_sectors.count(lba) != 0; }
        const std::uint8_t* Read(std::uint32_t lba) const override;
        void Clear() { m_sectors.clear(); }

    private:
        std::map<std::uint32_t, SectorBlock> m_sectors;
    };

    std::uint32_t m_headStart = 0;
    std::uint32_t m_tailStart = kNoTail;
    BurnItemList m_items;
    mutable DiscImage m_head{16, 1};
    mutable DiscImage m_tail{0, 1};
    std::vector<std::unique_ptr<ISectorGenerator>> m_generators;
    mutable GeneratedSectors m_generated;
};

} // namespace FileSys
