#include "tools/framework/PlsEntries.h"

#include <cstdlib>
#include <map>
#include <string_view>

namespace Quorvex {

namespace {

constexpr const char* kSection = "playlist";

// k of a key named prefix + k, written as std::to_string writes it; 0 for
// any other key.
long long NumberAfter(std::string_view key, std::string_view prefix)
{
    if (key.size() <= prefix.size() || !EqualNoCase(key.substr(0, prefix.size()), prefix))
        return 0;
    const std::string_view digits = key.substr(prefix.size());
    if (digits.size() > 18 || digits.front() == '0')
        return 0;
    long long k = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        k = k * 10 + (c - '0');
    }
    return k;
}

long long EntryCount(const IniDocument& playlist)
{
    const std::string count = playlist.Value(kSection, "NumberOfEntries").value_or("0");
    const long long entries = std::strtoll(count.c_str(), nullptr, 10);
    return entries < 0 ? 0 : entries;
}

} // namespace

std::vector<PlsEntry> ReadPlsEntries(const IniDocument& playlist)
{
    const long long count = EntryCount(playlist);
    // One pass over the keys; the first line of a key counts, as in a
    // lookup by name.
    std::map<long long, std::string> files, titles;
    playlist.ForEachKey(kSection, [&](const std::string& key, const std::string& value) {
        if (const long long k = NumberAfter(key, "File"); k > 0 && k <= count)
            files.emplace(k, value);
        else if (const long long t = NumberAfter(key, "Title"); t > 0 && t <= count)
            titles.emplace(t, value);
    });
    std::vector<PlsEntry> entries;
    for (const auto& [k, file] : files)
        if (!file.empty()) {
            const auto title = titles.find(k);
            entries.push_back({file, title == titles.end() ? std::string() : title->second});
        }
    return entries;
}

} // namespace Quorvex
