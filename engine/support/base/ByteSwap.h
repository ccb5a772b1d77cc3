#pragma once

#include <cstdint>

// Drive commands and disc structures hold big-endian fields.
constexpr std::uint16_t ByteSwap16(std::uint16_t v)
{
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

constexpr std::uint32_t ByteSwap32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
