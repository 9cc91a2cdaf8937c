#include "platform/AnchorLayout.h"

#include "platform/Controls.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

QString utf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

AnchorLayout::AnchorLayout(QWidget* container, int designWidth, int designHeight)
    : QObject(container), fContainer(container), fDesign(designWidth, designHeight) {
    container->installEventFilter(this);
}

void AnchorLayout::place(QWidget* control, int left, int top, int width, int height, int anchors) {
    const QRect design(left, top, width, height);
    fPlacements.append({control, design, anchors});
    apply(control, design, anchors);
}

void AnchorLayout::place(QWidget* control, const Row& row) {
    place(control, row.left, row.top, row.width, row.height, row.anchors);
}

void AnchorLayout::dress(QWidget* control, const Row& row) {
    control->setObjectName(QLatin1String(row.name));
    if (row.caption) {
        const QString caption = utf8(row.caption);
        if (auto* b = qobject_cast<QAbstractButton*>(control)) {
            b->setText(caption);
        } else if (auto* g = qobject_cast<QGroupBox*>(control)) {
            g->setTitle(caption);
        } else if (auto* f = qobject_cast<QLineEdit*>(control)) {
            f->setText(caption);
        }
    }
    if (row.tip)
        control->setToolTip(utf8(row.tip));
    place(control, row);
}

QLabel* AnchorLayout::label(const Row& row, Qt::Alignment alignment, QWidget* parent) {
    QLabel* l =
        Controls::label(parent ? parent : fContainer, row.name, utf8(row.caption), alignment);
    if (row.tip)
        l->setToolTip(utf8(row.tip));
    place(l, row);
    return l;
}

QPushButton* AnchorLayout::button(const Row& row, QWidget* parent) {
    QPushButton* b =
        Controls::button(parent ? parent : fContainer, row.name, utf8(row.caption), utf8(row.tip));
    place(b, row);
    return b;
}

QPushButton* AnchorLayout::bevel(const Row& row) {
    QPushButton* b = Controls::bevel(fContainer, row.name, utf8(row.caption), utf8(row.tip));
    place(b, row);
    return b;
}

void AnchorLayout::widenToHint(QWidget* control) {
    for (Placement& p : fPlacements) {
        if (p.control != control)
            continue;
        p.design.setWidth(qMax(p.design.width(), control->sizeHint().width()));
        apply(control, p.design, p.anchors);
    }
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
