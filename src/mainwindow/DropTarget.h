#pragma once
// Dropping text on a window: four optional callbacks (enter, over, drop,
// leave). The window hands its drag and drop events to Handle; without a
// callback a drag gets no effect.
#include <QObject>
#include <functional>

class QEvent;
class QMimeData;
class QWidget;

class JDropTarget : public QObject {
    Q_OBJECT
public:
    // Answers whether the data may be dropped (copied).
    using Query = std::function<bool(const QMimeData& data)>;
    using Drop = std::function<void(const QMimeData& data)>;

    // Registers the window as a drop target.
    explicit JDropTarget(QWidget* window);

    // A drag event of the window; true when it was one.
    bool Handle(QEvent* event);

    Query dragEnter, dragOver;
    Drop drop;
    std::function<void()> dragLeave;
};
