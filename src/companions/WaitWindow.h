#pragma once
// A small captionless window with one centred line of text and the busy
// cursor, shown while the companions wait for the main program.
#include <QString>
#include <QWidget>

class WaitWindow : public QWidget {
    Q_OBJECT
public:
    explicit WaitWindow(const QString& text, QWidget* parent = nullptr);
    // Shows the window centred on the primary screen without taking the focus.
    void ShowCentred();
    const QString& Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The updater's and the backup centre's texts.
inline const char kUpdatingText[] = "Quorvane - updating program...";
inline const char kClosingText[] = "Closing Quorvane...";
