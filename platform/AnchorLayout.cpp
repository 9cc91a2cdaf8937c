/*
 * Keeps a container's controls placed as in a design of fixed size, moving or stretching each with
 * the edges it is anchored to. Each place records a placement (design rectangle, anchors,
 * neighbours) and applies it at once. An event filter on the container reapplies every placement
 * on each resize or show. anchored shifts or grows a rectangle by how much the container exceeds
 * the design size, then stopped clips it so it keeps its design gap to listed neighbours. The
 * dress, label and button helpers name, caption and tip a control before placing it.
 */
#include "platform/AnchorLayout.h"

#include "platform/Controls.h"
#include "platform/ElidedLabel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

// A null pointer gives a null QString, so a row without caption or tip sets none.
QString utf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

AnchorLayout::AnchorLayout(QWidget* container, int designWidth, int designHeight)
    : QObject(container), fContainer(container), fDesign(designWidth, designHeight) {
    container->installEventFilter(this);
}

void AnchorLayout::place(QWidget* control, int left, int top, int width, int height, int anchors) {
    // Placing a control twice adds a second entry: widenToHint and stopAt then change both, and
    // the filter applies both, the later one winning.
    fPlacements.append({control, QRect(left, top, width, height), anchors, {}});
    apply(fPlacements.last());
}

void AnchorLayout::place(QWidget* control, const Row& row) {
    place(control, row.left, row.top, row.width, row.height, row.anchors);
}

void AnchorLayout::dress(QWidget* control, const Row& row) {
    control->setObjectName(QLatin1String(row.name));
    // Only buttons, group boxes and line edits take the caption; other controls keep their text.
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

void AnchorLayout::placeLabel(QLabel* label, const Row& row) {
    if (row.tip)
        label->setToolTip(utf8(row.tip));
    place(label, row);
}

QLabel* AnchorLayout::label(const Row& row, Qt::Alignment alignment, QWidget* parent) {
    QLabel* l =
        Controls::label(parent ? parent : fContainer, row.name, utf8(row.caption), alignment);
    placeLabel(l, row);
    return l;
}

ElidedLabel* AnchorLayout::elidedLabel(const Row& row, Qt::Alignment alignment) {
    ElidedLabel* l = Controls::elidedLabel(fContainer, row.name, utf8(row.caption), alignment);
    placeLabel(l, row);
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
        // The design width only grows, never shrinks, to the control's size hint.
        p.design.setWidth(qMax(p.design.width(), control->sizeHint().width()));
        apply(p);
    }
}

void AnchorLayout::stopAt(QWidget* control, QWidget* neighbour) {
    for (Placement& p : fPlacements) {
        if (p.control != control)
            continue;
        p.neighbours.append(neighbour);
        apply(p);
    }
}

const AnchorLayout::Placement* AnchorLayout::placementOf(const QWidget* control) const {
    for (const Placement& p : fPlacements)
        if (p.control == control)
            return &p;
    return nullptr;
}

QRect AnchorLayout::anchored(const Placement& p) const {
    // With a 400 by 300 design and a 500 by 340 container, dx is 100 and dy 40: a control anchored
    // left and right widens by 100, one anchored right only moves 100 to the right, and a
    // shrinking container clamps stretched sizes at 0.
    const int dx = fContainer->width() - fDesign.width();
    const int dy = fContainer->height() - fDesign.height();
    const QRect& design = p.design;
    QRect r = design;
    if ((p.anchors & Right) && (p.anchors & Left))
        r.setWidth(qMax(0, design.width() + dx));
    else if (p.anchors & Right)
        r.moveLeft(design.left() + dx);
    if ((p.anchors & Bottom) && (p.anchors & Top))
        r.setHeight(qMax(0, design.height() + dy));
    else if (p.anchors & Bottom)
        r.moveTop(design.top() + dy);
    return r;
}

QRect AnchorLayout::stopped(const Placement& p) const {
    QRect r = anchored(p);
    for (const QPointer<QWidget>& n : p.neighbours) {
        // A deleted neighbour (null QPointer) or one never placed adds no limit.
        const Placement* other = n ? placementOf(n) : nullptr;
        if (!other)
            continue;
        const QRect at = anchored(*other);
        const QRect& a = p.design;
        const QRect& b = other->design;
        // The neighbour lies beside the control where their rows overlap least.
        const int acrossX = qMin(a.right(), b.right()) - qMax(a.left(), b.left());
        const int acrossY = qMin(a.bottom(), b.bottom()) - qMax(a.top(), b.top());
        if (acrossX < acrossY) {
            if (b.left() > a.left())
                r.setRight(qMin(r.right(), at.left() - qMax(0, b.left() - a.right() - 1) - 1));
            else
                r.setLeft(qMax(r.left(), at.right() + qMax(0, a.left() - b.right() - 1) + 1));
        } else {
            if (b.top() > a.top())
                r.setBottom(qMin(r.bottom(), at.top() - qMax(0, b.top() - a.bottom() - 1) - 1));
            else
                r.setTop(qMax(r.top(), at.bottom() + qMax(0, a.top() - b.bottom() - 1) + 1));
        }
    }
    // Neighbours can push edges past each other; a negative size is clamped to zero.
    r.setWidth(qMax(0, r.width()));
    r.setHeight(qMax(0, r.height()));
    return r;
}

void AnchorLayout::apply(const Placement& p) const {
    QWidget* control = p.control;
    if (!control)
        return;
    QRect r = stopped(p);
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
            apply(p);
    }
    // Answering false lets the container handle its own resize and show as usual.
    return false;
}
