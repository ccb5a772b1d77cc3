// The windows of the disc information and about boxes.
#pragma once

#include "tools/framework/forms/DiscInfoForms.h"
#include "tools/framework/qt/forms/QtModalForm.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace Quorvex {

// Fills a tree with the disc's node and everything below it, expanded,
// each entry with the picture of its kind.
void FillDiscTree(QTreeWidget& tree, const DiscTreeNode& root);

class QtDiscInfoDialog : public QtModalView<ILorvicoView> {
public:
    QtDiscInfoDialog(QWidget* parent, Tfrm_Lorvico& presenter);

    void SetOkText(const std::string& text) override;
    void SetBusy(bool busy) override;
    void SetTree(const DiscTreeNode& root) override;
    void SetRows(const std::vector<std::pair<std::string, std::string>>& rows) override;

private:
    QTreeWidget* m_tree;
    QTreeWidget* m_info;
    QPushButton* m_ok;
};

class QtAboutDialog : public QtModalView<IAboutView> {
public:
    QtAboutDialog(QWidget* parent, Tfrm_About& presenter);

    void SetProductName(const std::string& text) override;
    void SetVersionNumber(const std::string& text) override;
    void SetVersionText(const std::string& text) override;
    void SetLink(const std::string& text) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tfrm_About& m_presenter;
    QWidget* m_panel;
    QLabel* m_name;
    QLabel* m_version;
    QLabel* m_versionText;
    QLabel* m_link;
};

} // namespace Quorvex
