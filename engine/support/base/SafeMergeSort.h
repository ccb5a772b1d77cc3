#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// A bottom-up merge sort: stable, O(n log n) comparisons, and every index
// stays in range whatever the comparison answers, so an order that comes
// from a host and is no strict weak order cannot break it. The items are
// copied, so keep them small (pointers, indices).
template <class Item, class Less>
void SafeMergeSort(std::vector<Item>& items, Less less)
{
    const std::size_t count = items.size();
    std::vector<Item> buffer(count);
    std::vector<Item>* from = &items;
    std::vector<Item>* to = &buffer;
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t left = 0; left < count; left += 2 * width) {
            const std::size_t middle = std::min(left + width, count);
            const std::size_t right = std::min(left + 2 * width, count);
            std::size_t a = left, b = middle, out = left;
            while (a < middle && b < right)
                (*to)[out++] = less((*from)[b], (*from)[a]) ? (*from)[b++] : (*from)[a++];
            while (a < middle)
                (*to)[out++] = (*from)[a++];
            while (b < right)
                (*to)[out++] = (*from)[b++];
        }
        std::swap(from, to);
    }
    if (from != &items)
        items.swap(buffer);
}
