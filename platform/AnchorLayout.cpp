#include "platform/AnchorLayout.h"

#include <QEvent>
#include <QWidget>

AnchorLayout::AnchorLayout(QWidget* container, int designWidth, int designHeight)
    : QObject(container), fContainer(container), fDesign(designWidth, designHeight) {
    container->installEventFilter(this);
}

void AnchorLayout::place(QWidget* control, int left, int top, int width, int height, int anchors) {
    const QRect design(left, top, width, height);
    fPlacements.append({control, design, anchors});
    apply(control, design, anchors);
}

void AnchorLayout::apply(QWidget* control, const QRect& design, int anchors) const {
    const int dx = fContainer->width() - fDesign.width();
    const int dy = fContainer->height() - fDesign.height();
    QRect r = design;
    if ((anchors & Right) && (anchors & Left))
        r.setWidth(qMax(0, design.width() + dx));
    else if (anchors & Right)
        r.moveLeft(design.left() + dx);
    if ((anchors & Bottom) && (anchors & Top))
        r.setHeight(qMax(0, design.height() + dy));
    else if (anchors & Bottom)
        r.moveTop(design.top() + dy);
    // A control mapped into a child of the container (a tab page, a group box)
    // keeps the container's coordinates.
    if (control->parentWidget() && control->parentWidget() != fContainer)
        r.translate(-control->parentWidget()->mapTo(fContainer, QPoint(0, 0)));
    control->setGeometry(r);
}

bool AnchorLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fContainer &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        for (const auto& p : std::as_const(fPlacements))
            if (p.control)
                apply(p.control, p.design, p.anchors);
    }
    return false;
}
