#include "browser/BrowserLogic.h"

#include <QByteArray>
#include <QUrl>
#include <cstring>

QString BrowserStartAddress(const QStringList& arguments, const QString& homePage) {
    for (const QString& a : arguments) {
        if (!a.startsWith("--url="))
            continue;
        const QString address = a.mid(6);
        if (BrowserMayOpen(address))
            return address;
    }
    return homePage;
}

QString BrowserSearchAddress(const QString& homeHost) {
    return "https://" + (homeHost.isEmpty() ? QString("www.ebay.com") : homeHost) + "/sch/ebayadvsearch";
}

int HistoryInsertIndex(const QStringList& sorted, const QString& address) {
    if (address.isEmpty())
        return -1;
    int at = 0;
    for (const QString& entry : sorted) {
        const int order = QString::compare(entry, address, Qt::CaseInsensitive);
        if (order == 0)
            return -1;
        if (order < 0)
            ++at;
    }
    return at;
}

bool BrowserMayOpen(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

QString BrowserPageAddress(const QString& shown) {
    const QString scheme = QUrl(shown).scheme().toLower();
    return scheme == "http" || scheme == "https" ? shown : QString();
}

QString BrowserErrorPage(const QString& address, const QString& errorText, int errorCode) {
    if (errorCode == -3)
        return {};
    return "<html><body bgcolor=\"white\"><h2>Failed to load URL " + address.toHtmlEscaped() + " with error " +
           errorText.toHtmlEscaped() + " (" + QString::number(errorCode) + ").</h2></body></html>";
}

ExternalCommandRecord BrowserHandOverRecord(const std::string& address) {
    ExternalCommandRecord record;
    std::memset(&record, 0, sizeof record);
    size_t length = std::min(address.size(), sizeof record.url - 1);
    // Never end inside a UTF-8 character.
    while (length > 0 && length < address.size() && (static_cast<unsigned char>(address[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(record.url, address.data(), length);
    record.fromOtherInstance = 1;
    return record;
}
