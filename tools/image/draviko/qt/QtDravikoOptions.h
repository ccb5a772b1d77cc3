// Draviko's options dialog window.
#pragma once

#include <QDialog>

#include <map>

#include "tools/image/draviko/DravikoOptionsDialog.h"

class QCheckBox;
class QSpinBox;

namespace Quorvex {

class QtDravikoOptionsDialog : public QDialog, public IDravikoOptionsView {
public:
    QtDravikoOptionsDialog(QWidget* parent, Tfrm_DravikoOptions& form);

    void SetChecked(const std::string& box, bool checked) override;
    bool Checked(const std::string& box) const override;
    void SetCache(int megabytes) override;
    std::string CacheText() const override;
    void SetCopies(int copies) override;
    std::string CopiesText() const override;
    // Serves OK and Cancel alike, so the dialog's result does not tell them apart.
    void Close() override { accept(); }

private:
    // Keyed by object name. The boxes are children of the dialog's page, and Qt deletes them with
    // it.
    std::map<std::string, QCheckBox*> m_boxes;
    QSpinBox* m_cache;
    QSpinBox* m_copies;
};

} // namespace Quorvex
