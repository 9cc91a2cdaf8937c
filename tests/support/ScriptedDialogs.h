#pragma once

#include "platform/Dialogs.h"
#include "support/ScriptedProgress.h"
#include "support/ScriptedPrompter.h"

#include <QPointer>
#include <QWidget>

// The dialog seam for widget tests, given to the application object: answers
// from a script and never shows a blocking dialog.
class ScriptedDialogs : public Dialogs {
public:
    ScriptedPrompter script;

    // The next modal window must be a W; f plays the user's part on it. When f
    // leaves the window open, it is closed as by its close box.
    template <class W> void expectModal(std::function<void(W&)> f) {
        script.expectModal(W::staticMetaObject.className(), [f](QObject* o) {
            if (auto* w = dynamic_cast<W*>(o))
                f(*w);
        });
    }

    Answer message(const QString& text, Buttons buttons) override;
    // The messages shown while a progress dialog was on screen, under them.
    QStringList toldOverProgress;
    void beep() override { script.beep(); }
    QString chooseFolder(const QString& title, const QString& prompt, const QString& caption,
                         const QString& initial) override {
        return script.chooseFolder(title, prompt, caption, initial);
    }
    bool openUrl(const QUrl& url) override { return script.openUrl(url); }
    // Long work's progress: recorded in progressScript, the window each is
    // shown over in progressWindows; with shownProgress, the program's own
    // dialog as well.
    ScriptedProgress::Script progressScript;
    QList<QPointer<QWidget>> progressWindows;
    bool shownProgress = false;
    std::unique_ptr<Progress> progress(const QString& title, QWidget* window) override;
    void runModal(QWidget& window) override;
    bool pageSetup(QPrinter&) override { return script.pageSetupAnswer(); }
    bool printDialog(QPrinter&) override { return script.printAnswer(); }
};
