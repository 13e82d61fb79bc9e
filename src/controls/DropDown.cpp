/*
 * A drop-down button (CBtnDlgView) opens or closes its panel (a CBaseDialogDropDown) on a left
 * press. It draws a raised or sunken frame, with a down arrow in its rightmost kArrowWidth pixels,
 * and lets the panel draw the rest of its face. A split position gives the part left of it a
 * command of its own, which goes to the panel on release. The panel reports its hiding to the
 * nearest message-taking window and through panelHidden, then repaints its button. Property pages
 * find their sheet by walking up their parents, and the sheet calls OnSetActive on each page that
 * becomes current.
 */
#include "controls/DropDown.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolTip>

#include "controls/WindowUtils.h"
#include "core/MainWindowServices.h"

namespace {

// The separator colours of the button (0xB2B2B2 and white).
const QColor kDarkPen(0xB2, 0xB2, 0xB2);
const QColor kLightPen(0xFF, 0xFF, 0xFF);

// The nearest window of the chain that takes window messages.
CBaseWnd* MessageWindowOf(QWidget* w) {
    // Starts at w itself and climbs through its parents. A CBaseWnd without a message target is
    // skipped, so the search goes on past it; the result is null when nothing up the chain
    // qualifies.
    for (; w; w = w->parentWidget())
        if (auto* wnd = dynamic_cast<CBaseWnd*>(w); wnd && wnd->MessageTarget())
            return wnd;
    return nullptr;
}

}  // namespace

// ---- the panel ----

CBaseDialogDropDown::CBaseDialogDropDown(int templateId, QWidget* parent) : CResDialog(templateId, parent) {}

void CBaseDialogDropDown::ClosePanel(QWidget*) {}

void CBaseDialogDropDown::ShowPanelAt(const QRect&) {}

// Called from CBtnDlgView::SetDropDown, so the panel knows which button to repaint and which
// window to notify when it hides.
void CBaseDialogDropDown::SetOwnerButton(CBtnDlgView* button, int value) {
    ownerValue = value;
    ownerButton_ = button;
}

void CBaseDialogDropDown::DrawOwnerButton(QPainter&, const QRect&, bool) {}

void CBaseDialogDropDown::OnCommand(int) {}

void CBaseDialogDropDown::HidePanel() {
    // Hiding comes first so that the repaint at the end sees the panel as invisible, and
    // paintEvent draws the button raised again.
    hide();
    // A panel never tied to a button starts the search for a message window at its own parent.
    QWidget* owner = ownerButton_ ? static_cast<QWidget*>(ownerButton_) : parentWidget();
    if (CBaseWnd* target = MessageWindowOf(owner))
        target->MessageTarget()->SendMessage(MSG_PANE_NOTIFY, kPaneNotifyPanelHidden,
                                             reinterpret_cast<qv::LPARAM>(this), kUiSendTimeoutMs);
    emit panelHidden(this);
    if (ownerButton_)
        ownerButton_->update();
}

// ---- the button ----

CBtnDlgView::CBtnDlgView(QWidget* parent) : QToolButton(parent) {}

void CBtnDlgView::SetDropDown(CBaseDialogDropDown* panel, int value) {
    panel_ = panel;
    if (panel_)
        panel_->SetOwnerButton(this, value);
}

void CBtnDlgView::SetToolTipText(const QString& text) {
    toolTip_ = text;
}

void CBtnDlgView::SetSplit(int x, int commandId, const QString& text) {
    splitX_ = x;
    splitCommand_ = commandId;
    // A null text keeps the previous split tool tip. An empty one clears it, and event then falls
    // back to the general tip everywhere.
    if (!text.isNull())
        splitToolTip_ = text;
}

bool CBtnDlgView::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // With splitX_ 20 and a split tip set, a hover at x 12 shows the split tip and one at x 25
        // shows the general tip. Returning true consumes the event, so QToolButton never shows its
        // own tool tip.
        const bool inSplit = splitX_ != 0 && help->pos().x() < splitX_ && !splitToolTip_.isEmpty();
        const QString& text = inSplit ? splitToolTip_ : toolTip_;
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QToolButton::event(e);
}

void CBtnDlgView::DrawSeparator(QPainter& painter, int x) {
    const QRect r = rect();
    // The dark line sits at x and the light one a pixel to its left, both inset 2 pixels from the
    // top and bottom, giving an etched look.
    painter.setPen(kDarkPen);
    painter.drawLine(x, r.top() + 2, x, r.bottom() - 2);
    painter.setPen(kLightPen);
    painter.drawLine(x - 1, r.top() + 2, x - 1, r.bottom() - 2);
}

void CBtnDlgView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    // The button also looks pressed for as long as its panel is open, not only while the mouse is
    // held.
    const bool sunken = isDown() || (panel_ && panel_->isVisible());
    painter.fillRect(r, palette().button());
    // A 3-D edge: sunken while pressed or while the panel is open.
    painter.setPen(sunken ? palette().color(QPalette::Shadow) : palette().color(QPalette::Light));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(sunken ? palette().color(QPalette::Light) : palette().color(QPalette::Shadow));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());

    // For a button 80 pixels wide, r.right() is 79 and arrowX is 64. The arrow fills 65..79, and
    // the face passed to the panel spans 0..63.
    const int arrowX = r.right() + 1 - kArrowWidth;
    DrawSeparator(painter, arrowX);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(arrowX + 1, r.top(), kArrowWidth - 1, r.height());
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);

    painter.setPen(palette().color(QPalette::ButtonText));
    QRect face(r.left(), r.top(), arrowX - r.left(), r.height());
    if (panel_)
        panel_->DrawOwnerButton(painter, face, sunken);
    else
        painter.drawText(face.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (splitX_ != 0)
        DrawSeparator(painter, splitX_);
}

void CBtnDlgView::mousePressEvent(QMouseEvent* e) {
    if (!panel_)
        return;  // without a panel the button does nothing at all
    if (e->button() != Qt::LeftButton) {
        QToolButton::mousePressEvent(e);
        return;
    }
    splitClicked_ = false;
    // Visibility is read before the base press handling, and decides the toggle: an open panel is
    // asked to close, otherwise it is shown against the button's screen rectangle.
    const bool panelVisible = panel_->isVisible();
    // A press in the split part only gives the pressed look and remembers it. The panel is not
    // toggled, and the split command waits for the release.
    if (splitX_ != 0 && e->position().x() < splitX_) {
        QToolButton::mousePressEvent(e);
        splitClicked_ = true;
        return;
    }
    QToolButton::mousePressEvent(e);
    const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
    if (panelVisible)
        panel_->ClosePanel(nullptr);
    else
        panel_->ShowPanelAt(onScreen);
    update();
}

void CBtnDlgView::mouseReleaseEvent(QMouseEvent* e) {
    if (!panel_)
        return;
    // A right release goes to the panel as kDropDownRightClickCommand wherever it happens, without
    // the base release handling.
    if (e->button() == Qt::RightButton) {
        panel_->OnCommand(kDropDownRightClickCommand);
        return;
    }
    QToolButton::mouseReleaseEvent(e);
    // The split command needs the press to have started in the split part and the release to land
    // anywhere inside the button. Moving off the button before releasing cancels it.
    if (e->button() == Qt::LeftButton && splitClicked_ && splitCommand_ != 0 &&
        rect().contains(e->position().toPoint()))
        panel_->OnCommand(splitCommand_);
    splitClicked_ = false;
}

// ---- property pages and sheets ----

CBasePropertyPage::CBasePropertyPage(int templateId, int captionId, QWidget* parent)
    : QWidget(parent), templateId_(templateId), captionId_(captionId) {}

void CBasePropertyPage::EnableControls(bool enable) {
    EnableChildControls(this, enable);
}

void CBasePropertyPage::ShowControls(const int* ids, bool show) {
    if (!ids)
        return;
    // The id list ends at a zero id. Ids with no matching control are skipped.
    for (; *ids != 0; ++ids) {
        if (QWidget* control = FindControl(this, *ids)) {
            control->setVisible(show);
            control->setEnabled(show);
        }
    }
}

void CBasePropertyPage::EnableControl(QWidget* control, bool enable) {
    EnableDialogControl(control, enable);
}

CBasePropertySheet* CBasePropertyPage::Sheet() const {
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* sheet = qobject_cast<CBasePropertySheet*>(p))
            return sheet;
    return nullptr;
}

bool CBasePropertyPage::OnSetActive() {
    // Only the sheet's current page forwards the activation to the sheet.
    if (CBasePropertySheet* sheet = Sheet(); sheet && sheet->ActivePage() == this)
        sheet->OnPageActivated();
    return true;
}

void CBasePropertyPage::OnOK() {
    if (CBasePropertySheet* sheet = Sheet(); sheet && sheet->ActivePage() == this)
        sheet->OnPageActivated();
}

CBasePropertySheet::CBasePropertySheet(QWidget* parent) : QTabWidget(parent) {
    // Each change of the current tab calls OnSetActive of the new page, when that page is a
    // CBasePropertyPage.
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        if (CBasePropertyPage* page = ActivePage())
            page->OnSetActive();
    });
}

CBasePropertyPage* CBasePropertySheet::ActivePage() const {
    return qobject_cast<CBasePropertyPage*>(currentWidget());
}

bool CBasePropertySheet::CreateAtControl(int placeholderId, QWidget* parent) {
    if (!parent)
        return false;
    setParent(parent);
    if (QWidget* placeholder = FindControl(parent, placeholderId)) {
        // The placeholder's position is mapped into the parent's coordinates, then shifted up and
        // left by 7 pixels. A missing placeholder leaves the sheet where it was.
        const QPoint at = placeholder->mapTo(parent, QPoint(0, 0)) - QPoint(7, 7);
        move(at);
    }
    show();
    return true;
}
