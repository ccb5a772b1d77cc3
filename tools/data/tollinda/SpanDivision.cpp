/*
 * Divides a compilation over discs of one size and words the result for the panel, the error box
 * and the disc dialog. ComputeSpanInfo walks the tree through FillDiscs, which passes one DiscFill
 * down the recursion, and then derives the panel's figures from a separate estimate. The disc
 * count comes from the walk, while wheel and free space come from the estimate, so the two need
 * not agree.
 */
#include "tools/data/tollinda/SpanDivision.h"

#include <algorithm>

#include "tools/framework/compilation/CompilationEditor.h"
#include "tools/framework/compilation/DataToolTexts.h"
#include "tools/framework/compilation/DiscSpan.h"
#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/forms/DiscSizes.h"

namespace Quorvex {

namespace {

// Divisions by this drop the fraction, so sizes are shown rounded down to whole MB.
constexpr std::int64_t kMiB = 1048576;
// The error box names no more files than this.
constexpr std::size_t kUnfitNamed = 20;

std::string TextOf(const std::map<std::string, std::string>& texts, const char* target)
{
    const auto found = texts.find(target);
    return found == texts.end() ? std::string() : found->second;
}

} // namespace

// Files and folders cost the same per entry: at 2,048 bytes each, 3 files and 1 folder would add
// 8,192 bytes to the data.
std::int64_t SpanEstimate(const CompilationTotals& totals, int fileSystem)
{
    return totals.size + (totals.files + totals.folders) * EntryCostOnDisc(fileSystem);
}

void FillDiscs(const CompilationElement& node, DiscFill& fill)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        const CompilationElement& child = node.Child(i);
        if (child.IsFolder()) {
            FillDiscs(child, fill);
            continue;
        }
        const std::int64_t cost = SpanFileCost(child, fill.fileSystem);
        // Tested before the disc is closed, so a file that fits nowhere is only listed and leaves
        // the current disc as it was.
        if (FitsNoDisc(cost, fill.capacity)) {
            fill.unfit.push_back(NodePath(child) + " [" + GroupThousands(cost / kMiB) + " MB]");
            continue;
        }
        // A closed disc is never reopened: a later small file goes to the current disc even if an
        // earlier one has room. This keeps the discs in document order.
        if (ClosesDisc(fill.current.bytes, cost, fill.capacity)) {
            fill.discs.push_back(fill.current);
            fill.current = {};
        }
        ++fill.current.files;
        fill.current.bytes += cost;
    }
}

std::vector<std::string> SpanInfo::FileListTexts() const
{
    std::vector<std::string> texts;
    texts.reserve(discs.size());
    for (const SpanDisc& disc : discs)
        texts.push_back(std::to_string(disc.bytes) + "-" + std::to_string(disc.files));
    return texts;
}

SpanInfo ComputeSpanInfo(const CompilationElement* root, const CompilationTotals& totals, int discIndex, int fileSystem,
                         const FormServices& services)
{
    SpanInfo info;
    const std::int64_t estimate = SpanEstimate(totals, fileSystem);
    info.dataSize = DiscSizeAt(discIndex).Usable();
    // The wheel and the free space describe the last, partly filled disc. With 700 MB discs and an
    // estimate of 1,500 MB, the remainder is 100, free is 600 and percent is 14. The usable size
    // must not be zero.
    const std::int64_t remainder = estimate % info.dataSize;
    const std::int64_t free = info.dataSize - remainder;

    DiscFill fill;
    fill.capacity = info.dataSize;
    fill.fileSystem = fileSystem;
    if (root)
        FillDiscs(*root, fill);
    // The walk leaves its last disc open, so it is added here. An empty or null compilation
    // therefore still counts as one disc, and copies is at least 1.
    fill.discs.push_back(fill.current);
    info.discs = std::move(fill.discs);
    info.unfit = std::move(fill.unfit);
    info.copies = static_cast<int>(info.discs.size());
    info.required = "x" + std::to_string(info.copies);

    const std::map<std::string, std::string> texts = ApplyTranslation(services);
    info.percent = static_cast<int>(static_cast<double>(remainder) / static_cast<double>(info.dataSize) * 100);
    info.hint = std::to_string(info.percent) + "%";
    info.free = services.Translate("Captions3", "Free", "Free space:") + " " + GroupThousands(free / kMiB) + " " +
                TextOf(texts, "str_MB");
    info.total = SizeOnDiscText(services, texts, estimate, totals);
    return info;
}

bool IsDiscSelected(const std::vector<std::string>& chosenDiscs, int disc)
{
    // Compares text, so the entries must be written just as std::to_string writes them.
    return std::find(chosenDiscs.begin(), chosenDiscs.end(), std::to_string(disc)) != chosenDiscs.end();
}

std::string UnfitFilesMessage(const std::vector<std::string>& unfit, const std::string& discText,
                              const FormServices& services)
{
    std::string named;
    for (std::size_t i = 0; i < unfit.size() && i < kUnfitNamed; ++i)
        named += "\r" + unfit[i];
    // StartRun takes the empty text as leave to go on.
    if (named.empty())
        return {};
    return services.Translate("v10.3", "BigSize", "File size exceeds disc capacity") + " " + discText + "\r" + named +
           "\r\r" + services.Translate("12.4", "NoSplit", "You cannot split single file into multiple files.") + "\r" +
           services.Translate("12.4", "Arrange", "The program arranges files among several discs.");
}

std::vector<std::string> DiscChoiceLines(const std::vector<SpanDisc>& discs, const FormServices& services)
{
    const std::map<std::string, std::string> texts = ApplyTranslation(services);
    std::vector<std::string> lines;
    // Line i must stay disc i, because the dialog returns line indexes as disc indexes; only the
    // shown number counts from 1.
    for (std::size_t i = 0; i < discs.size(); ++i)
        lines.push_back(TextOf(texts, "str_Disc") + " " + std::to_string(i + 1) + "  [" +
                        GroupThousands(discs[i].bytes / kMiB) + " " + TextOf(texts, "str_MB") + ",  " +
                        std::to_string(discs[i].files) + " " + TextOf(texts, "str_Files1") + "]");
    return lines;
}

} // namespace Quorvex
