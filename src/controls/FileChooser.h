#pragma once
// The open and save file dialogs of the windows, with the filter text in the
// "Description|*.ext|...||" form the callers keep. Tests answer in place of
// the user through one hook, so no test ever waits on a modal dialog.
#include <QString>
#include <functional>
#include <string>

class QWidget;

struct FileChooserRequest {
    bool save = false;
    QString defaultExtension;  // "*.*" or "txt"
    QString proposedName;
    QString filter;  // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"
    int filterIndex = 1;  // 1-based
};

class CFileChooser {
public:
    void Init(bool save, const QString& defaultExtension, const QString& proposedName, const QString& filter,
              int filterIndex = 1);
    // True when the user chose a file. A name typed without an extension that
    // names an existing file once the filter's is added is asked about first:
    // No is the same as Cancel.
    bool DoModal(QWidget* parent);
    // The chosen path; a name typed without an extension gets the chosen filter's.
    QString GetPathName() const { return path_; }
    // The chosen file's extension without the dot (may be empty).
    QString GetFileExt() const;

    // The first extension of the filter entry (1-based), "" for "*.*".
    static QString FilterExtension(const QString& filter, int index);
    // The filter text in the form QFileDialog reads ("Desc (*.a *.b);;...").
    static QString QtFilter(const QString& filter);

private:
    FileChooserRequest request_;
    QString path_;
};

// Tests: the hook's answer is the chosen path (empty: cancelled); null restores the dialogs.
void SetFileChooserHook(std::function<QString(const FileChooserRequest&)> hook);
// Tests: answers "replace the existing file?" (true: Yes); null restores the question box.
void SetFileReplaceHook(std::function<bool(const QString& path)> hook);
