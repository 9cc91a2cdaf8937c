#include "platform/ProgressDialog.h"

#include "platform/ElidedLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QProgressDialog>
#include <QPushButton>

namespace {

// The bar's steps when the work tells how far it has got.
constexpr int kBarSteps = 1000;

// A progress dialog that only tells when the user asks to stop: its close
// box and Escape end nothing, the work ends it once it has stopped.
class StopOnlyDialog : public QProgressDialog {
public:
    explicit StopOnlyDialog(QWidget* window) : QProgressDialog(window) {
        // The toolkit's own answer hides the dialog at once (connected by name).
        disconnect(this, SIGNAL(canceled()), this, nullptr);
    }
    void reject() override { emit canceled(); }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        emit canceled();
    }
};

// what as the label shows it: every line but the last on one line, its middle
// elided where too long (a long name), so that what is being done to the item
// stays in view.
QString shownText(const QString& what, const QLabel& label) {
    if (!what.contains(QLatin1Char('\n')))
        return what;
    QStringList lines = what.split(QLatin1Char('\n'));
    const QFontMetrics metrics(label.font(), &label);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        lines[i] = metrics.elidedText(lines[i], Qt::ElideMiddle, label.contentsRect().width());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ProgressDialog::ProgressDialog(QString title, QWidget* window)
    : fTitle(std::move(title)), fWindow(window) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

ProgressDialog::~ProgressDialog() {
    delete fDialog;
    QApplication::restoreOverrideCursor();
}

bool ProgressDialog::step(const QString& what, qint64 done, qint64 total) {
    fWhat = what;
    fDone = done;
    fTotal = total;
    // Counted from the first step: a question asked before is no work. Work
    // over within a moment needs no turn at all.
    if (!fSince.isValid()) {
        fSince.start();
        fTurned.start();
    }
    if (fTurned.elapsed() < (fTurnedOnce ? kTurnEveryMs : kFirstTurnAfterMs))
        return !fCancelled;
    fTurnedOnce = true;
    if (!fDialog && fSince.elapsed() >= kShowAfterMs)
        show();
    else if (fDialog && fShown.elapsed() >= kShowEveryMs)
        refresh();
    // Repaints, and lets the user reach the dialog's button; the windows
    // behind take no input meanwhile (LongWork).
    QCoreApplication::processEvents();
    fTurned.start();
    return !fCancelled;
}

QProgressDialog* ProgressDialog::dialog() const {
    return fDialog;
}

void ProgressDialog::show() {
    // Over its window, as the toolkit places a dialog over its parent: with
    // two copies of the program side by side, each one's over its own.
    auto* dialog = new StopOnlyDialog(fWindow);
    fDialog = dialog;
    dialog->setWindowTitle(fTitle);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    // Names from files and records are shown as they are, never as markup,
    // and never widen the dialog past the screen.
    auto* label = new ElidedLabel;
    label->setWordWrap(true);
    label->setFixedSize(440, label->fontMetrics().lineSpacing() * 3);
    dialog->setLabel(label);
    fLabel = label;
    dialog->setCancelButtonText(QStringLiteral("Annuler"));
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [this] { cancel(); });
    refresh();
    dialog->show();
    // The user may now press its button.
    QApplication::changeOverrideCursor(Qt::BusyCursor);
}

void ProgressDialog::refresh() {
    fShown.start();
    if (!fCancelled && fLabel) {
        const QString shown = shownText(fWhat, *fLabel);
        if (fDialog->labelText() != shown)
            fDialog->setLabelText(shown);
    }
    if (fTotal <= 0) {
        fDialog->setRange(0, 0);
        return;
    }
    fDialog->setRange(0, kBarSteps);
    fDialog->setValue(int(qBound<qint64>(0, fDone, fTotal) * kBarSteps / fTotal));
}

void ProgressDialog::cancel() {
    if (fCancelled)
        return;
    fCancelled = true;
    // What was begun goes to its end first.
    fDialog->setLabelText(QStringLiteral("Arrêt en cours…"));
    if (auto* button = fDialog->findChild<QPushButton*>())
        button->setEnabled(false);
}
