#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/filesys/IImage.h"

namespace FileSys {

// Packs records into consecutive sectors of an image. With keepWhole a
// record that does not fit the rest of the sector starts the next one;
// without it the record is split across the boundary.
class SectorWriter {
public:
    SectorWriter(IImage& target, std::uint32_t firstLBA, bool keepWhole);
    SectorWriter(const SectorWriter&) = delete;
    SectorWriter& operator=(const SectorWriter&) = delete;

    // Appends a record of at most 2048 bytes (longer ones throw code 4);
    // returns its offset in the sector that now holds its (first) byte.
    std::size_t Append(const void* bytes, std::size_t n);
    // Writes the current sector out; a new zeroed one follows when asked.
    void Flush(bool startNewSector);

    std::uint32_t GetNextLBA() const { return m_nextLBA; }
    std::size_t GetFill() const { return m_fill; }

private:
    void WriteCurrent();

    IImage& m_target;
    std::uint32_t m_nextLBA;
    bool m_keepWhole;
    std::size_t m_fill = 0;
    SectorBlock m_current;
};

} // namespace FileSys
