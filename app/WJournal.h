#pragma once

#include "app/WindowLinks.h"
#include "platform/OWindow.h"

#include <QWidget>

class QPlainTextEdit;

// The journal of the rebuild of missing patients.
class WJournal : public OWindow<QWidget>, public JournalLink {
    Q_OBJECT
public:
    WJournal();

    QPlainTextEdit* EditField1;

    void AppendToJournal(const QString& s) override;

protected:
    void Event_Close() override;
};
