#pragma once
// "Import from Quorvane": takes favourites, scheduled imports, blocked
// sellers, eBay accounts and auto-delete options from the settings that the
// previous major version left behind.
#include <memory>

#include "controls/BaseDialog.h"
#include "dialogs/PreviousVersionImport.h"

class QListWidget;
namespace qv {
class RegistryStore;
}

class CDlgImportFromQV : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 190;

    // The previous version's settings are read from store (the user's registry store when null).
    explicit CDlgImportFromQV(QWidget* parent = nullptr, const qv::RegistryStore* store = nullptr);
    ~CDlgImportFromQV() override;

    PreviousChoice Ticked() const;
    void SetTicked(const PreviousChoice& ticked);
    const PreviousImportResult& Result() const { return result_; }

protected:
    void accept() override;

private:
    QListWidget* list_ = nullptr;
    const qv::RegistryStore* store_;
    std::unique_ptr<qv::RegistryStore> ownStore_;
    PreviousImportResult result_;
};
