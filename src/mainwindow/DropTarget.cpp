/*
 * Turns a window's drag events into calls of the optional callbacks, accepting a drag as a copy
 * only when the matching query says yes.
 */
#include "mainwindow/DropTarget.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

JDropTarget::JDropTarget(QWidget* window) : QObject(window) {
    window->setAcceptDrops(true);
}

bool JDropTarget::Handle(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // A DragEnter event is a QDragMoveEvent too, so one cast serves both.
            auto* e = static_cast<QDragMoveEvent*>(event);
            const Query& query = event->type() == QEvent::DragEnter ? dragEnter : dragOver;
            if (e->mimeData() && query && query(*e->mimeData())) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            // Every drag event is reported as handled, accepted or not, so the window does not
            // process it again.
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            // A drop is accepted whenever a drop callback exists; no query is asked at this point.
            if (e->mimeData() && drop) {
                drop(*e->mimeData());
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            if (dragLeave)
                dragLeave();
            return true;
        default:
            return false;
    }
}
