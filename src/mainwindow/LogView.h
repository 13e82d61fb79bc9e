#pragma once
// The log viewer: the lines of the event log files (the old file first, then
// the current one) that name one auction, or any of a list of auctions, with
// refresh lines shown or hidden.
#include <QCheckBox>
#include <memory>
#include <string>
#include <vector>

#include "controls/BaseDialog.h"
#include "controls/QuickList.h"
#include "mainwindow/LogLines.h"

class CAuctionItem;

class CLogViewGtrlList : public CQuickList {
    Q_OBJECT
public:
    static constexpr const char* kSection = "Views\\LogView";
    explicit CLogViewGtrlList(QWidget* parent = nullptr);
    ~CLogViewGtrlList() override;

    // Reads the files on the first call only; then filters.
    void Load(const std::string& itemNumber, const std::vector<std::string>& auctions, bool showRefresh);
    const std::vector<const CViewLogItem*>& Shown() const { return shown_; }
    const std::vector<std::unique_ptr<CViewLogItem>>& Lines() const { return lines_; }
    // How many times the files were read (tests).
    int Reads() const { return reads_; }

protected:
    QuickListItemInfo& FillItemInfo(QuickListItemInfo& info, int row, int column, const QuickListHit* hit) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::vector<std::unique_ptr<CViewLogItem>> lines_;
    std::vector<const CViewLogItem*> shown_;
    std::string itemNumber_;
    std::vector<std::string> auctions_;
    bool read_ = false;
    int reads_ = 0;
};

class CDlgLogView : public CResDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 341;
    enum : int { IDC_LIST = 1472, IDC_SHOW_REFRESH = 1473 };
    CDlgLogView(const std::string& itemNumber, QWidget* parent = nullptr);
    CDlgLogView(const std::vector<CAuctionItem*>& auctions, QWidget* parent = nullptr);
    ~CDlgLogView() override;

    CLogViewGtrlList* List() const { return list_; }
    QCheckBox* ShowRefresh() const { return showRefresh_; }

protected:
    void OnInitDialog() override;

private:
    void Build();
    void Reload();

    std::string itemNumber_;
    std::vector<std::string> auctions_;
    CLogViewGtrlList* list_ = nullptr;
    QCheckBox* showRefresh_ = nullptr;
};
