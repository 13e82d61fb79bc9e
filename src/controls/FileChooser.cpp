/*
 * Lets the user choose a file to open or save. Init stores the request and clears the previous
 * path. DoModal asks either the installed hook or QFileDialog, turning the pipe-separated filter
 * into Qt's ";;" form. A saved name without a suffix gets the selected filter's extension, or else
 * the default one. path_ holds the result only after DoModal returns true.
 */
#include "controls/FileChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace {
// When set, these replace the file dialog and the replace question.
std::function<QString(const FileChooserRequest&)> g_hook;
std::function<bool(const QString&)> g_replaceHook;

// The question the save dialog asks of a name the user typed, asked here of a
// name that only got its extension after the dialog had closed.
bool ConfirmReplace(QWidget* parent, const QString& path) {
    if (g_replaceHook)
        return g_replaceHook(path);
    const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName());
    return QMessageBox::warning(parent, QStringLiteral("Confirm Save As"), text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

// Pairs of (description, patterns) of a "a|b|c|d||" filter.
QList<QPair<QString, QString>> FilterEntries(const QString& filter) {
    const QStringList parts = filter.split('|');
    QList<QPair<QString, QString>> entries;
    // Pairs are read until an empty description or a description without a pattern. "Text
    // (*.txt)|*.txt;*.log|All|*.*||" gives two entries.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        entries.append({parts[i], parts[i + 1]});
    }
    return entries;
}
}  // namespace

void SetFileChooserHook(std::function<QString(const FileChooserRequest&)> hook) {
    g_hook = std::move(hook);
}

void SetFileReplaceHook(std::function<bool(const QString& path)> hook) {
    g_replaceHook = std::move(hook);
}

void CFileChooser::Init(bool save, const QString& defaultExtension, const QString& proposedName,
                        const QString& filter, int filterIndex) {
    request_ = {save, defaultExtension, proposedName, filter, filterIndex};
    path_.clear();
}

QString CFileChooser::FilterExtension(const QString& filter, int index) {
    const auto entries = FilterEntries(filter);
    if (index < 1 || index > entries.size())
        return {};
    // The index is 1-based, and only the first pattern counts: "*.txt;*.log" gives "txt", while
    // "*.*" and patterns not starting with "*." give an empty string.
    const QString first = entries[index - 1].second.section(';', 0, 0);
    const QString ext = first.startsWith("*.") ? first.mid(2) : QString();
    return ext == "*" ? QString() : ext;
}

QString CFileChooser::QtFilter(const QString& filter) {
    QStringList out;
    for (const auto& [description, patterns] : FilterEntries(filter)) {
        QString name = description;
        const int paren = name.indexOf('(');
        // A parenthesised tail of the description is replaced by the real patterns: "Text (*.txt)"
        // with "*.txt;*.log" becomes "Text (*.txt *.log)". A description beginning with "(" is
        // kept whole.
        if (paren > 0)
            name = name.left(paren).trimmed();
        out << QStringLiteral("%1 (%2)").arg(name, QString(patterns).replace(';', ' '));
    }
    return out.join(";;");
}

bool CFileChooser::DoModal(QWidget* parent) {
    QString chosen;
    int index = request_.filterIndex;
    if (g_hook) {
        chosen = g_hook(request_);
    } else {
        const QString qtFilter = QtFilter(request_.filter);
        const QStringList filters = qtFilter.split(";;");
        // The Qt filters are matched to the request by position, so an index outside 1..count
        // preselects nothing.
        QString selected = index >= 1 && index <= filters.size() ? filters[index - 1] : QString();
        chosen = request_.save
                     ? QFileDialog::getSaveFileName(parent, QString(), request_.proposedName, qtFilter, &selected)
                     : QFileDialog::getOpenFileName(parent, QString(), request_.proposedName, qtFilter, &selected);
        // The filter the user ended on becomes the index used for the extension. With a hook, the
        // request's own index is used.
        if (const int at = filters.indexOf(selected); at >= 0)
            index = at + 1;
    }
    if (chosen.isEmpty())
        return false;
    if (request_.save && QFileInfo(chosen).suffix().isEmpty()) {
        QString ext = FilterExtension(request_.filter, index);
        // The filter's extension wins. A default such as "*.csv" gives "csv", while "*.*" adds
        // nothing.
        if (ext.isEmpty() && request_.defaultExtension != "*.*")
            ext = QString(request_.defaultExtension).remove("*.");
        if (!ext.isEmpty()) {
            chosen += '.' + ext;
            // The dialog checked the name without the extension: the file it now names is asked about here.
            if (QFileInfo::exists(chosen) && !ConfirmReplace(parent, chosen))
                return false;
        }
    }
    path_ = chosen;
    return true;
}

QString CFileChooser::GetFileExt() const {
    return QFileInfo(path_).suffix();
}
