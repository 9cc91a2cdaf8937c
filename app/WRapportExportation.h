#pragma once

#include "platform/OWindow.h"

class QPushButton;
class QPlainTextEdit;

// The report of an export of dossiers; OK is its only way out.
class WRapportExportation : public ODialog {
    Q_OBJECT
public:
    WRapportExportation();

    QPushButton* PushButton1;
    QPlainTextEdit* TextArea1;

    void PushButton1_Action();
    void initcreate(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
