#pragma once

#include "app/SuperListBox.h"

#include <functional>

class QMimeData;

// The document list of a dossier window: its selected rows can be dragged to
// another dossier window's list, which takes the drop. The owner fills in the
// payload and decides on drops; the list never removes rows of its own, so a
// move changes the list only through the owner's reload.
class ActeDragList : public SuperListBox {
    Q_OBJECT
public:
    explicit ActeDragList(QWidget* parent = nullptr);

    // The payload of the rows to drag; null when no drag should start.
    std::function<QMimeData*()> dragRow;
    // Runs once a drag from this list has ended, wherever it ended.
    std::function<void()> dragEnded;
    // Whether a drag over the list may be dropped on it (data and source widget).
    std::function<bool(const QMimeData&, QObject*)> acceptsDrop;
    // A drop on the list: its data, its action and its source widget.
    std::function<void(const QMimeData&, Qt::DropAction, QObject*)> dropObject;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool accepts(const QDropEvent& event) const;
};
