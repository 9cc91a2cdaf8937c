#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class ElidedLabel;
class QLabel;
class QPushButton;
class QWidget;

// Places controls at fixed positions inside a container and keeps them
// attached to the container edges they are anchored to when it is resized.
// A window makes its controls through it, one row of its table of controls
// at a time.
class AnchorLayout : public QObject {
    Q_OBJECT
public:
    enum Anchor { NoAnchor = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };

    // One row of a window's table of controls: name, caption (UTF-8; none for
    // a list, an empty field or a tab panel), left, top, width, height, the
    // edges it is anchored to (none: it keeps its place and size) and its
    // help tag (UTF-8). Positions are the container's, also for a control
    // made inside a group box.
    struct Row {
        const char* name;
        const char* caption;
        int left, top, width, height;
        int anchors = 0;
        const char* tip = nullptr;
    };

    // designWidth x designHeight: the container size the positions refer to.
    AnchorLayout(QWidget* container, int designWidth, int designHeight);

    void place(QWidget* control, int left, int top, int width, int height,
               int anchors = Left | Top);

    // The control of a row, made in parent (the container when none), named,
    // given its caption (a button's text, a group box's title, a field's first
    // text) and help tag, and placed. Labels are made by label().
    template <class Control> Control* add(const Row& row, QWidget* parent = nullptr) {
        return add(new Control(parent ? parent : fContainer), row);
    }
    // The same for a control made and set up beforehand (a list whose
    // settings come before its place).
    template <class Control> Control* add(Control* control, const Row& row) {
        dress(control, row);
        return control;
    }
    // Controls::label, Controls::elidedLabel, Controls::button and
    // Controls::bevel, made from a row and placed.
    QLabel* label(const Row& row, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                  QWidget* parent = nullptr);
    ElidedLabel* elidedLabel(const Row& row,
                             Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    QPushButton* button(const Row& row, QWidget* parent = nullptr);
    QPushButton* bevel(const Row& row);
    // Widens a placed control to its size hint (its caption whole in the
    // toolkit's font) where its row is narrower.
    void widenToHint(QWidget* control);
    // Where its anchors would carry a placed control into a placed neighbour,
    // the control stops short of it: its edge facing the neighbour keeps the
    // rows' gap between them (none where the rows meet), its other edges
    // stay where its anchors put them.
    void stopAt(QWidget* control, QWidget* neighbour);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dress(QWidget* control, const Row& row);
    void placeLabel(QLabel* label, const Row& row);
    void place(QWidget* control, const Row& row);
    struct Placement {
        QPointer<QWidget> control;
        QRect design;
        int anchors;
        QList<QPointer<QWidget>> neighbours;
    };
    const Placement* placementOf(const QWidget* control) const;
    // Where a placement's anchors put it in the container, and where it
    // stops for its neighbours.
    QRect anchored(const Placement& p) const;
    QRect stopped(const Placement& p) const;
    void apply(const Placement& p) const;
    QWidget* fContainer;
    QSize fDesign;
    QList<Placement> fPlacements;
};
