// Disc information (Tfrm_Lorvico: the disc's sessions and tracks and its
// space figures) and the about box.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/framework/QuorvexDevices.h"
#include "tools/framework/forms/CaptionedView.h"
#include "tools/framework/forms/MainFormContract.h"
#include "tools/framework/forms/RunTexts.h"

namespace Quorvex {

// Pictures of the disc tree.
enum DiscImage : int {
    diDataDisc = 0,
    diSession = 1,
    diDataTrack = 2,
    diAudioTrack = 3,
    diAudioDisc = 4,
    diBootable = 5,
    diUDF = 6,
    diISO9660 = 7,
    diCDTextName = 8,
};

struct DiscTreeNode {
    std::string text;
    int image = diDataDisc;
    std::vector<DiscTreeNode> children;
};

class ILorvicoView : public ICaptionedView {
public:
    virtual void SetOkText(const std::string& text) = 0;
    virtual void SetBusy(bool busy) = 0;
    // Shown fully expanded.
    virtual void SetTree(const DiscTreeNode& root) = 0;
    virtual void SetRows(const std::vector<std::pair<std::string, std::string>>& rows) = 0;
    virtual void Close() = 0;
};

// Works on the medium record the wrapper holds: the tool reads the disc
// first.
class Tfrm_Lorvico {
public:
    explicit Tfrm_Lorvico(TMainFormContract& main);

    void Attach(ILorvicoView& view);
    void OkClicked();

    // What the view shows; the tree is empty when there is no disc.
    const std::vector<DiscTreeNode>& Tree() const { return m_tree; }
    const std::vector<std::pair<std::string, std::string>>& Rows() const { return m_rows; }

private:
    void Build();
    DiscTreeNode SessionNode(std::int32_t session, double& usedBytes);
    std::string TrackText(std::int32_t track);
    std::string Status(bool& closed);
    std::string Megabytes(double bytes) const;

    TMainFormContract& m_main;
    ILorvicoView* m_view = nullptr;
    std::string m_mb;
    std::vector<DiscTreeNode> m_tree;
    std::vector<std::pair<std::string, std::string>> m_rows;
};

// The status of a disc: empty, incomplete, complete or unknown. An
// overwritable disc is empty while its first track (firstTrackSystems)
// holds no file system, whatever status the drive reports; complete is set
// for a complete disc that is not empty.
std::string DiscStatusText(const TMediumInfo& medium, TFileSystemTypes firstTrackSystems, const FormServices& services,
                           bool& complete);

class IAboutView : public ICaptionedView {
public:
    virtual void SetProductName(const std::string& text) = 0;
    virtual void SetVersionNumber(const std::string& text) = 0;
    // Lines separated by '\n'.
    virtual void SetVersionText(const std::string& text) = 0;
    virtual void SetLink(const std::string& text) = 0;
    virtual void Close() = 0;
};

class Tfrm_About {
public:
    explicit Tfrm_About(FormServices& services);

    void Attach(IAboutView& view);
    // A key, or a click on the panel, the picture, the name or the text.
    void Dismissed();
    void LinkClicked();

private:
    FormServices& m_services;
    IAboutView* m_view = nullptr;
};

} // namespace Quorvex
