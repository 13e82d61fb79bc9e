#pragma once
// A vertically scrolling list of rows of different heights, each showing a
// text with a few inline tags (drawn by RenderHtmlText), a plain text wrapped
// at words or a file path on one line, optionally with an image; one row can
// be selected. The alert message window's list is built on it.
#include <QAbstractScrollArea>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class QPainter;

enum HtmlListItemType : int { HTMLLIST_HTML = 1, HTMLLIST_TEXT = 2, HTMLLIST_PATH = 3 };

enum HtmlListStyle : int {
    HTMLLIST_STYLE_CHECKBOX = 0x1,   // space for a check mark before the text
    HTMLLIST_STYLE_SEPARATOR = 0x2,  // a line under each row
    HTMLLIST_STYLE_IMAGES = 0x4,     // the row's image before the text
};

// One row; owned by the list.
struct HTMLLIST_ITEM {
    int id = 0;            // its position (0 = first row)
    int height = 0;        // in pixels
    int type = HTMLLIST_TEXT;
    QString text;
    QVariant data;         // the caller's, never touched by the list
    int extra = 0;         // the caller's
    QRect rect;            // where it was drawn last (empty until painted)
    bool checkMark = false;
    bool fixedHeight = false;  // the caller gave the height: never measured, no top margin
    int image = -1;        // index into the list's images
};

class CHTMLListCtrl : public QAbstractScrollArea {
public:
    explicit CHTMLListCtrl(QWidget* parent = nullptr);
    ~CHTMLListCtrl() override;

    void SetFont(const QFont& font);
    // Stores the style word (HtmlListStyle bits) and measures every row again.
    void SetExtendedStyle(int style);
    int ExtendedStyle() const { return style_; }
    // The images the rows name by index (a derived list sets its own).
    void SetImageList(const QList<QPixmap>& images);

    // Appends a row; returns its id. fixedHeight > 0 gives the row that
    // height; otherwise it is measured.
    int InsertItem(const QString& text, int image, int type, int fixedHeight = 0);
    // Removes every row; the selection becomes -1 (no hook is called).
    void DeleteAllItems();
    void SetItemData(int id, const QVariant& data, int extra);
    // Null for an id no row has.
    const HTMLLIST_ITEM* GetItem(int id) const;
    QVariant GetItemData(int id) const;
    int GetItemCount() const { return static_cast<int>(rows_.size()); }

    int GetCurSel() const { return selected_; }
    // Selects a row, scrolls it into view and calls OnSelChanged; -1 clears
    // the selection without calling it; an index >= the row count is refused.
    void SetCurSel(int index);
    // Scrolls so that the row is fully visible; true when it scrolled.
    bool EnsureVisible(int id);
    int TotalHeight() const { return totalHeight_; }

    // The colour a selected row is filled with.
    QColor SelectionColor() const { return selectionColor_; }
    // The window colour less 0x16 on each channel, never below 0.
    static QColor SelectionColorFor(const QColor& window);

protected:
    virtual void DrawItem(QPainter& painter, const QRect& rect, HTMLLIST_ITEM& item, bool selected,
                          const QRect& clip);
    // The selection changed to the row id (-1: a click on no row).
    virtual void OnSelChanged(int id, const QVariant& data, int extra);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int ImageWidth(const HTMLLIST_ITEM& item) const;
    int Measure(const HTMLLIST_ITEM& item) const;
    void MeasureAll();
    void UpdateScrollRange();
    void SelectByKey(int index);

    std::vector<std::unique_ptr<HTMLLIST_ITEM>> rows_;
    int totalHeight_ = 0;
    int measuredWidth_ = -1;
    QFont font_;
    QColor selectionColor_;
    int selected_ = -1;
    bool hasFocus_ = false;
    int style_ = 0;
    QList<QPixmap> images_;
};
