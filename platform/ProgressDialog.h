#pragma once

#include "platform/Progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressDialog;
class QWidget;

// Long work's progress as the user sees it. While the work tells how it goes,
// the window keeps answering (its events are turned kFirstTurnAfterMs after
// the first step, then at most every kTurnEveryMs) and the cursor shows that
// the program is busy; once the work has gone on for kShowAfterMs from its
// first step, a modal dialog (title, what is being done, a bar, "Annuler")
// shows over the window whose work it is, its texts changing at most every
// kShowEveryMs. Between those moments a step costs a clock reading.
class ProgressDialog : public Progress {
public:
    static constexpr qint64 kShowAfterMs = 1000;
    static constexpr qint64 kFirstTurnAfterMs = 200;
    static constexpr qint64 kTurnEveryMs = 100;
    static constexpr qint64 kShowEveryMs = 250;

    // window: the one whose work it is (none: the dialog is centred on the screen).
    explicit ProgressDialog(QString title, QWidget* window = nullptr);
    ~ProgressDialog() override;
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    bool step(const QString& what, qint64 done = 0, qint64 total = 0) override;
    bool cancelled() const override { return fCancelled; }

    // The dialog once shown, else null.
    QProgressDialog* dialog() const;

private:
    void show();
    void refresh();
    void cancel();

    QString fTitle;
    QPointer<QWidget> fWindow;
    QString fWhat;
    qint64 fDone = 0;
    qint64 fTotal = 0;
    bool fCancelled = false;
    bool fTurnedOnce = false;
    QElapsedTimer fSince;  // since the first step
    QElapsedTimer fTurned; // since the events were last turned
    QElapsedTimer fShown;  // since the dialog's texts last changed
    QPointer<QProgressDialog> fDialog;
    QPointer<QLabel> fLabel; // the dialog's
};
