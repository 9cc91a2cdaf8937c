/*
 * A document list whose drag and drop goes through four callbacks set by its owner. dragRow builds
 * the payload, acceptsDrop decides on enter, move and drop, dropObject receives the drop, and
 * dragEnded follows each started drag. With no dragRow or no payload, no drag starts; with no
 * acceptsDrop, every drop is refused.
 */
#include "ui/dossier/ActeDragList.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

ActeDragList::ActeDragList(QWidget* parent) : SuperListBox(parent) {
    listModel()->fDraggable = true;
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setDefaultDropAction(Qt::MoveAction);
}

void ActeDragList::startDrag(Qt::DropActions) {
    // Not the view's own drag: after a move it would remove the dragged rows.
    QMimeData* data = dragRow ? dragRow() : nullptr;
    if (!data)
        return;
    // exec runs its own event loop, during which the list may be deleted. The QPointer keeps
    // dragEnded from running on a dead list.
    QPointer<ActeDragList> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Copy and move are both offered, with move as the default. exec's result is not used: the
    // owner learns about the drag only through dragEnded.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (self && dragEnded)
        dragEnded();
}

bool ActeDragList::accepts(const QDropEvent& event) const {
    return event.mimeData() && acceptsDrop && acceptsDrop(*event.mimeData(), event.source());
}

void ActeDragList::dragEnterEvent(QDragEnterEvent* event) {
    if (accepts(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ActeDragList::dragMoveEvent(QDragMoveEvent* event) {
    if (accepts(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ActeDragList::dropEvent(QDropEvent* event) {
    if (!accepts(*event) || !dropObject) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = event->dropAction();
    event->setDropAction(action);
    event->accept();
    // The owner decides what a copy or a move does. The list itself never adds or removes rows.
    dropObject(*event->mimeData(), action, event->source());
}
