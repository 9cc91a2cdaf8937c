/*
 * Implements the desktop dialogs: each blocking call runs the toolkit's dialog under a UsualCursor
 * and maps its result to a Prompter answer or a bool. runModal waits on a local event loop that
 * ends at whichever comes first: the window's close step running, a QDialog finishing or the
 * window being destroyed.
 */
#include "platform/Dialogs.h"

#include "platform/CloseStep.h"
#include "platform/FittedMessageBox.h"
#include "platform/FolderChooserModel.h"
#include "platform/ProgressDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace {

// The usual cursor while the user is asked something, though long work shows
// that the program is busy.
class UsualCursor {
public:
    // Pushes an arrow only while some override cursor, such as a busy one, is set; the destructor
    // pops exactly that one, keeping the cursor stack balanced.
    UsualCursor() : fPushed(QApplication::overrideCursor() != nullptr) {
        if (fPushed)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~UsualCursor() {
        if (fPushed)
            QApplication::restoreOverrideCursor();
    }
    UsualCursor(const UsualCursor&) = delete;
    UsualCursor& operator=(const UsualCursor&) = delete;

private:
    bool fPushed;
};

} // namespace

Prompter::Answer ProductionDialogs::message(const QString& text, Buttons buttons) {
    // A plain text becomes a CutText whose function ignores the cap it is given and returns the
    // text whole.
    return message(CutText([text](int) { return text; }), buttons);
}

Prompter::Answer ProductionDialogs::message(const CutText& text, Buttons buttons) {
    const UsualCursor cursor;
    FittedMessageBox box(text, buttons, QApplication::activeWindow());
    switch (box.exec()) {
    case QMessageBox::Ok:
        return AnswerOk;
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::No:
        return AnswerNo;
    // Any other result, such as the box closed without Ok, Yes or No, counts as Cancel.
    default:
        return AnswerCancel;
    }
}

void ProductionDialogs::beep() {
    QApplication::beep();
}

QString ProductionDialogs::chooseFolder(const QString& title, const QString& prompt,
                                        const QString& buttonCaption,
                                        const QString& initialFolder) {
    const UsualCursor cursor;
    QFileDialog dialog(QApplication::activeWindow(), title, initialFolder);
    // The toolkit's own dialog, its dates in the application's locale.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    FolderChooserModel::install(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!buttonCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, buttonCaption);
    if (!prompt.isEmpty())
        dialog.setLabelText(QFileDialog::LookIn, prompt);
    // Cancelled, or accepted with nothing selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool ProductionDialogs::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

std::unique_ptr<Progress> ProductionDialogs::progress(const QString& title, QWidget* window) {
    return std::make_unique<ProgressDialog>(title, window);
}

void ProductionDialogs::runModal(QWidget& window) {
    const UsualCursor cursor;
    auto* step = dynamic_cast<CloseStep*>(&window);
    QPointer<QWidget> guard(&window);
    QEventLoop loop;
    // The listener may outlive this call if the window ends another way.
    auto running = std::make_shared<QEventLoop*>(&loop);
    if (step)
        step->whenClosed([running] {
            if (*running)
                (*running)->quit();
        });
    if (auto* dialog = qobject_cast<QDialog*>(&window))
        QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.raise();
    window.activateWindow();
    // If showing the window already ran its close step, the quit came before exec and the loop
    // would wait for ever, so it is skipped.
    if (!(step && step->isClosed()))
        loop.exec(QEventLoop::DialogExec);
    *running = nullptr;
    // guard is null if the window was destroyed while waiting; one whose close step ended the wait
    // may still be shown, so it is hidden.
    if (guard && guard->isVisible())
        guard->hide();
}

bool ProductionDialogs::pageSetup(QPrinter& printer) {
    const UsualCursor cursor;
    QPageSetupDialog dialog(&printer, nullptr);
    return dialog.exec() == QDialog::Accepted;
}

bool ProductionDialogs::printDialog(QPrinter& printer) {
    const UsualCursor cursor;
    QPrintDialog dialog(&printer, nullptr);
    return dialog.exec() == QDialog::Accepted;
}
