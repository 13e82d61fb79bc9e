#pragma once
// The flag of one or several auctions. Built with a flag id other than -1 it
// shows nothing: the flag is written and the dialog ends with OK at once
// (the grid's flag hot keys).
#include <QPixmap>
#include <vector>

#include "controls/BaseDialog.h"
#include "dialogs/ItemDialogLogic.h"

class CAuctionItem;
class QTreeWidget;

class CDlgFlags : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 303;
    CDlgFlags(std::vector<CAuctionItem*> auctions, int flagId = -1, QWidget* parent = nullptr);

    // The flag images by image number (the list is drawn with small stand-ins otherwise).
    void SetFlagImages(const std::vector<QPixmap>* images) { images_ = images; }
    // Runs the dialog, or with a preset writes it at once and answers Accepted.
    int exec() override;
    void accept() override { OnOK(); }
    void OnOK();
    // Fills the list (exec calls it).
    void OnInitDialog();
    QTreeWidget* List() const { return list_; }
    // The flag written by the last OK, -1 before.
    int ChosenFlag() const { return chosen_; }

private:
    QIcon FlagIcon(int image) const;

    std::vector<CAuctionItem*> auctions_;
    itemdlg::HeldAuctions hold_{auctions_};
    int preset_;
    int chosen_ = -1;
    bool initDone_ = false;
    const std::vector<QPixmap>* images_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

// A small picture for a flag image number, for lists without the program's icons.
QPixmap FlagStandInPicture(int image);
