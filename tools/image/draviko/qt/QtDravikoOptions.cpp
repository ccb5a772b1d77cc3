/*
 * Builds the widgets of the burn options page and serves the form as its view. The labels and
 * boxes get object names first, because the translated texts are matched to widgets by name. The
 * form decides what the boxes show and reads them back through the overrides below.
 */
#include "tools/image/draviko/qt/QtDravikoOptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "tools/framework/qt/forms/QtOptionPages.h"
#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

QtDravikoOptionsDialog::QtDravikoOptionsDialog(QWidget* parent, Tfrm_DravikoOptions& form) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Options"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("tab_Burn"));
    auto* pageLayout = new QVBoxLayout(page);
    // These names are also the keys the form passes to SetChecked and Checked, so both sides have
    // to use the same strings.
    for (const char* name : {"chk_Lowest", "chk_Finalize", "chk_Eject", "chk_Verify", "chk_BurnProof", "chk_OPC"}) {
        auto* box = new QCheckBox(page);
        box->setObjectName(QString::fromLatin1(name));
        pageLayout->addWidget(box);
        m_boxes[name] = box;
    }
    auto* numbers = new QFormLayout();
    auto* cacheLabel = new QLabel(page);
    cacheLabel->setObjectName(QStringLiteral("lbl_Cache"));
    m_cache = new QSpinBox(page);
    m_cache->setObjectName(QStringLiteral("Edit1"));
    // A spin box clamps what it is given: a stored cache of 2000 shows as 1024, and OK then stores
    // 1024.
    m_cache->setRange(0, 1024);
    auto* copiesLabel = new QLabel(page);
    copiesLabel->setObjectName(QStringLiteral("lbl_Copies"));
    m_copies = new QSpinBox(page);
    m_copies->setObjectName(QStringLiteral("txt_Copies"));
    m_copies->setRange(1, 99);
    numbers->addRow(cacheLabel, m_cache);
    numbers->addRow(copiesLabel, m_copies);
    pageLayout->addLayout(numbers);
    tabs->addTab(page, QString());
    layout->addWidget(tabs);
    AddOptionButtons(*this, *layout, form);

    std::map<std::string, std::string> texts = form.Texts();
    setWindowTitle(QString::fromStdString(texts[""]));
    tabs->setTabText(0, QString::fromStdString(texts["tab_Burn"]));
    // The caption has no widget name to match, so it is taken out once the title is set.
    texts.erase("");
    ApplyTexts(*this, texts);
    // Comes last, because Attach calls straight back into the setters, which need the boxes to
    // exist.
    form.Attach(*this);
}

void QtDravikoOptionsDialog::SetChecked(const std::string& box, bool checked)
{
    // An unknown name is ignored here, and Checked answers false for it.
    if (const auto found = m_boxes.find(box); found != m_boxes.end())
        found->second->setChecked(checked);
}

bool QtDravikoOptionsDialog::Checked(const std::string& box) const
{
    const auto found = m_boxes.find(box);
    return found != m_boxes.end() && found->second->isChecked();
}

void QtDravikoOptionsDialog::SetCache(int megabytes)
{
    m_cache->setValue(megabytes);
}

std::string QtDravikoOptionsDialog::CacheText() const
{
    // cleanText leaves off surrounding blanks, which the form's number parser would refuse.
    return m_cache->cleanText().toStdString();
}

void QtDravikoOptionsDialog::SetCopies(int copies)
{
    m_copies->setValue(copies);
}

std::string QtDravikoOptionsDialog::CopiesText() const
{
    return m_copies->cleanText().toStdString();
}

} // namespace Quorvex
