#pragma once
// The browser pane's rules without the browser engine: its start address, the
// search page, the address history, the error page and the hand-over record.
#include <QString>
#include <QStringList>
#include <string>

#include "core/MainWindowServices.h"  // ExternalCommandRecord

// Messages of the browser client to its window.
enum BrowserMessage : unsigned {
    MSG_BROWSER_LOAD_START = 0x812D,
    MSG_BROWSER_LOAD_END = 0x812E,
    MSG_BROWSER_ADDRESS_CHANGE = 0x8130,
    MSG_BROWSER_LOADING_STATE = 0x8131,
    MSG_BROWSER_CREATED = 0x813B,
};
// Bits of MSG_BROWSER_LOADING_STATE.
enum BrowserStateBit : int { kBrowserLoading = 1, kBrowserCanGoBack = 2, kBrowserCanGoForward = 4 };

// The page shown first: an http(s) "--url=<address>" argument wins over the
// home page (an empty home page is the preferred site's home address).
QString BrowserStartAddress(const QStringList& arguments, const QString& homePage);
// eBay's advanced search page of the site with that home host ("www.ebay.com"
// when empty).
QString BrowserSearchAddress(const QString& homeHost);
// Where an address may be added to the history list: the index at which the
// sorted list gets it, or -1 when it is empty or already there without regard
// to case.
int HistoryInsertIndex(const QStringList& sorted, const QString& address);
// True for an address the user may open: http or https only.
bool BrowserMayOpen(const QString& address);
// The address of the shown page as it is handed on: itself for an http(s)
// page, else empty (the pane's own pages, such as a failed load's error page).
QString BrowserPageAddress(const QString& shown);
// The page shown for a failed load, its texts escaped; empty for an aborted load (-3).
QString BrowserErrorPage(const QString& address, const QString& errorText, int errorCode);
// The record "Add Item(s)" hands over: the address (at most 2047 bytes, never a
// broken UTF-8 character) and fromOtherInstance 1, all else 0.
ExternalCommandRecord BrowserHandOverRecord(const std::string& address);
