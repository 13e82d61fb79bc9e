#include "browser/DlgCEFBrowser.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "browser/BrowserLogic.h"
#include "browser/SimpleApp.h"
#include "controls/WindowUtils.h"
#include "core/ControlServices.h"
#include "core/Globals.h"
#include "core/Sites.h"

namespace {

constexpr int UIK_BROWSER_NAVIGATE = 32;
constexpr int UIK_SHOW_BROWSER = 33;
constexpr int UIK_BROWSER_BACK = 37;
constexpr int UIK_BROWSER_FORWARD = 38;
constexpr int UIK_MAIN_CLOSING = 82;

QIcon Themed(const char* name, QStyle::StandardPixmap fallback, QStyle* style) {
    return QIcon::fromTheme(name, style->standardIcon(fallback));
}

}  // namespace

CDlgCEFBrowser::CDlgCEFBrowser(const BrowserPaneOwner& owner, QWidget* parent)
    : CResDialog(IDD, parent), owner_(owner) {
    setObjectName("CDlgCEFBrowser");
    setWindowFlags(Qt::Widget);
    QStyle* s = style();
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(3, 3, 3, 0);
    bar->setSpacing(2);
    bar->addWidget(AddButton(IDC_BACK, "Back", Themed("go-previous", QStyle::SP_ArrowBack, s)));
    bar->addWidget(AddButton(IDC_NEXT, "Next", Themed("go-next", QStyle::SP_ArrowForward, s)));
    bar->addWidget(AddButton(IDC_STOP, "Stop", Themed("process-stop", QStyle::SP_BrowserStop, s)));
    bar->addWidget(AddButton(IDC_REFRESH, "Refresh", Themed("view-refresh", QStyle::SP_BrowserReload, s)));
    bar->addWidget(AddButton(IDC_HOME, "Go to eBay Home", Themed("go-home", QStyle::SP_DirHomeIcon, s)));
    bar->addWidget(AddButton(IDC_SEARCH, "Search", Themed("edit-find", QStyle::SP_FileDialogContentsView, s)));
    bar->addWidget(AddButton(IDC_ADD_FAVORITE, "Add to Favorites", Themed("bookmark-new", QStyle::SP_DialogSaveButton, s)));
    QToolButton* add = AddButton(IDC_ADD_ITEMS, "Add item(s) to Quorvane", Themed("list-add", QStyle::SP_FileDialogNewFolder, s));
    add->setText("Add Item(s)");
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(add);
    address_ = new QComboBox(this);
    address_->setObjectName("browserAddress");
    SetControlId(address_, IDC_ADDRESS);
    address_->setEditable(true);
    address_->setInsertPolicy(QComboBox::NoInsert);
    address_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(address_, 1);
    bar->addWidget(AddButton(IDC_GO, "Go to", Themed("go-jump", QStyle::SP_CommandLink, s)));
    animation_ = new QProgressBar(this);
    SetControlId(animation_, IDC_ANIMATION);
    animation_->setRange(0, 0);
    animation_->setFixedWidth(40);
    animation_->setTextVisible(false);
    animation_->hide();
    bar->addWidget(animation_);

    host_ = new QWidget(this);
    host_->setObjectName("browserHost");
    auto* hostLayout = new QVBoxLayout(host_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(3);
    outer->addLayout(bar);
    outer->addWidget(host_, 1);

    for (int id : {IDC_BACK, IDC_NEXT, IDC_STOP}) buttons_[id]->setEnabled(false);
    connect(buttons_[IDC_BACK], &QToolButton::clicked, this, [this] {
        OnStop();
        if (browser_)
            browser_->back();
    });
    connect(buttons_[IDC_NEXT], &QToolButton::clicked, this, [this] {
        OnStop();
        if (browser_) {
            browser_->forward();
            browser_->setFocus();
        }
    });
    connect(buttons_[IDC_STOP], &QToolButton::clicked, this, [this] {
        OnStop();
        if (browser_)
            browser_->setFocus();
    });
    connect(buttons_[IDC_REFRESH], &QToolButton::clicked, this, [this] {
        OnStop();
        if (browser_) {
            browser_->reload();
            browser_->setFocus();
        }
    });
    connect(buttons_[IDC_HOME], &QToolButton::clicked, this, [this] { Navigate(HomePage()); });
    connect(buttons_[IDC_SEARCH], &QToolButton::clicked, this, [this] {
        CPreferredSite* site = GetGlobalsPtr() ? GetGlobalsPtr()->GetSite(-1) : nullptr;
        Navigate(BrowserSearchAddress(site ? QString::fromStdString(site->HomeHost()) : QString()));
    });
    connect(buttons_[IDC_ADD_FAVORITE], &QToolButton::clicked, this, &CDlgCEFBrowser::OnAddFavourite);
    connect(buttons_[IDC_ADD_ITEMS], &QToolButton::clicked, this, &CDlgCEFBrowser::OnAddItems);
    connect(buttons_[IDC_GO], &QToolButton::clicked, this, &CDlgCEFBrowser::OnGo);
}

CDlgCEFBrowser::~CDlgCEFBrowser() {
    if (browser_) {
        browser_->stop();
        // The page goes before the profile it belongs to.
        delete browser_;
        browser_ = nullptr;
    }
}

QToolButton* CDlgCEFBrowser::AddButton(int id, const QString& tip, const QIcon& icon) {
    auto* button = new QToolButton(this);
    SetControlId(button, id);
    button->setIcon(icon);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    buttons_[id] = button;
    return button;
}

QToolButton* CDlgCEFBrowser::Button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

QString CDlgCEFBrowser::HomePage() const {
    CGlobals* g = GetGlobalsPtr();
    QString home = g ? QString::fromStdString(g->GetText(&CGlobals::homePage_)) : QString();
    if (home.isEmpty()) {
        CPreferredSite* site = g ? g->GetSite(-1) : nullptr;
        home = site ? QString::fromStdString(site->HomeAddress()) : QString("https://www.ebay.com/");
    }
    return home;
}

void CDlgCEFBrowser::paintEvent(QPaintEvent* event) {
    CResDialog::paintEvent(event);
    // The engine starts once the pane has been painted: starting it takes a
    // second, which never holds up the program's first picture.
    if (!app_ && !runtimeScheduled_) {
        runtimeScheduled_ = true;
        QTimer::singleShot(0, this, &CDlgCEFBrowser::InitRuntime);
    }
}

void CDlgCEFBrowser::InitRuntime() {
    if (app_)
        return;
    app_ = std::make_unique<SimpleApp>(host_, QRect(QPoint(0, 0), host_->size()));
    const QString start = pendingAddress_.isEmpty()
                              ? BrowserStartAddress(QCoreApplication::arguments(), HomePage())
                              : pendingAddress_;
    app_->OnContextInitialized(start, [this](unsigned msg, long long wParam, const QString& text) {
        OnBrowserMessage(msg, wParam, text);
    });
    pendingAddress_.clear();
    if (browser_) {
        host_->layout()->addWidget(browser_);
        AddToHistory(start);
    }
}

void CDlgCEFBrowser::OnBrowserMessage(unsigned msg, long long wParam, const QString& text) {
    switch (msg) {
        case MSG_BROWSER_CREATED:
            browser_ = app_ ? app_->GetBrowser() : nullptr;
            break;
        case MSG_BROWSER_ADDRESS_CHANGE:
            currentAddress_ = text;
            address_->setEditText(text);
            break;
        case MSG_BROWSER_LOADING_STATE:
            loadingState_ = static_cast<int>(wParam);
            animation_->setVisible(loadingState_ & kBrowserLoading);
            buttons_[IDC_NEXT]->setEnabled(loadingState_ & kBrowserCanGoForward);
            buttons_[IDC_BACK]->setEnabled(loadingState_ & kBrowserCanGoBack);
            buttons_[IDC_STOP]->setEnabled(loadingState_ & kBrowserLoading);
            break;
        default:
            break;
    }
}

void CDlgCEFBrowser::AddToHistory(const QString& address) {
    QStringList entries;
    for (int i = 0; i < address_->count(); ++i) entries << address_->itemText(i);
    const int at = HistoryInsertIndex(entries, address);
    if (at >= 0)
        address_->insertItem(at, address);
}

void CDlgCEFBrowser::Navigate(const QString& address, bool addToHistory, bool stopFirst) {
    if (!BrowserMayOpen(address))
        return;
    if (stopFirst)
        OnStop();
    if (addToHistory)
        AddToHistory(address);
    if (!browser_) {
        // Before the engine runs the address becomes the start page.
        pendingAddress_ = address;
        return;
    }
    browser_->load(QUrl(address));
    browser_->setFocus();
}

void CDlgCEFBrowser::OnStop() {
    if (browser_)
        browser_->stop();
}

void CDlgCEFBrowser::OnGo() {
    const QString typed = address_->currentText().trimmed();
    if (!BrowserMayOpen(typed)) {
        address_->setToolTip("Only http and https addresses are opened");
        return;
    }
    Navigate(typed);
}

bool CDlgCEFBrowser::RefuseNonWebPage(int buttonId) {
    if (!GetCurrentAddress().empty())
        return false;
    QToolButton* button = buttons_[buttonId];
    QToolTip::showText(button->mapToGlobal(QPoint(0, button->height())),
                       "Only http and https pages can be added", button);
    return true;
}

void CDlgCEFBrowser::OnAddItems() {
    if (!owner_.handOver || RefuseNonWebPage(IDC_ADD_ITEMS))
        return;
    owner_.handOver(BrowserHandOverRecord(GetCurrentAddress()));
}

void CDlgCEFBrowser::OnAddFavourite() {
    if (!owner_.addFavourite || RefuseNonWebPage(IDC_ADD_FAVORITE))
        return;
    owner_.addFavourite();
}

void CDlgCEFBrowser::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnGo();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;
    CResDialog::keyPressEvent(event);
}

qv::LRESULT CDlgCEFBrowser::OnWindowMessage(const qv::Message& message) {
    if (message.msg != MSG_UI_MESSAGE)
        return CResDialog::OnWindowMessage(message);
    auto* record = reinterpret_cast<STR_MESSAGE*>(message.lParam);
    switch (static_cast<int>(message.wParam)) {
        case UIK_BROWSER_NAVIGATE: {
            const char* text = static_cast<const char*>(ReceiveStrMessage(UIK_BROWSER_NAVIGATE, record, 0));
            const QString address = text ? QString::fromUtf8(text) : QString();
            ReleaseStrMessage(record);
            Navigate(address);
            if (owner_.mainWindow)
                PostStrMessage(owner_.mainWindow, UIK_SHOW_BROWSER, nullptr, 0);
            return 0;
        }
        case UIK_BROWSER_BACK:
            ReleaseStrMessage(record);
            if (buttons_[IDC_BACK]->isEnabled())
                buttons_[IDC_BACK]->click();
            return 0;
        case UIK_BROWSER_FORWARD:
            ReleaseStrMessage(record);
            if (buttons_[IDC_NEXT]->isEnabled())
                buttons_[IDC_NEXT]->click();
            return 0;
        case UIK_MAIN_CLOSING:
            ReleaseStrMessage(record);
            OnStop();
            return 0;
        default:
            return CResDialog::OnWindowMessage(message);
    }
}
