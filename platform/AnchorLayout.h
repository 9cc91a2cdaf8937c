#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Places controls at fixed positions inside a container and keeps them
// attached to the container edges they are anchored to when it is resized.
class AnchorLayout : public QObject {
    Q_OBJECT
public:
    enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };

    // designWidth x designHeight: the container size the positions refer to.
    AnchorLayout(QWidget* container, int designWidth, int designHeight);

    void place(QWidget* control, int left, int top, int width, int height,
               int anchors = Left | Top);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWidget* control, const QRect& design, int anchors) const;
    struct Placement {
        QPointer<QWidget> control;
        QRect design;
        int anchors;
    };
    QWidget* fContainer;
    QSize fDesign;
    QList<Placement> fPlacements;
};
