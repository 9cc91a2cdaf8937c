#pragma once

#include "platform/OWindow.h"

#include <QWidget>

class QLabel;

// The About window: product name, description, notice and version.
class Wabout : public OWindow<QWidget> {
    Q_OBJECT
public:
    Wabout();

    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* StaticText3;
    QLabel* StaticTextversion;

protected:
    void Event_Open();
    void Event_Close() override;
};
