#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

// Answers blocking interactions from a script queued by the test, in order.
// An interaction the script did not expect fails the test at once (and answers
// as a cancel), so a test never blocks on a dialog.
class ScriptedPrompter : public Prompter {
public:
    ~ScriptedPrompter() override;

    void expectMessage(const QString& text, Answer answer = AnswerOk);
    void expectChooseFolder(const QString& result);
    void expectOpenUrl(bool result = true);
    void expectBeep();
    // A modal window: the script gets the window (a QObject); see ScriptedDialogs.
    void expectModal(const char* className, std::function<void(QObject*)> script);
    void expectPageSetup(bool confirmed);
    void expectPrint(bool confirmed);

    // What was shown.
    QStringList messages;
    QList<QUrl> openedUrls;
    // Each folder chooser asked: title, prompt, button caption, initial folder.
    QList<QStringList> folderRequests;

    // True when every expectation was used.
    bool allUsed() const { return fQueue.isEmpty(); }
    // Fails the test when expectations are left; then forgets them.
    void verifyAllUsed(const char* file, int line);

    Answer message(const QString& text, Buttons buttons = Ok) override;
    void beep() override;
    QString chooseFolder(const QString& title, const QString& prompt, const QString& buttonCaption,
                         const QString& initialFolder) override;
    bool openUrl(const QUrl& url) override;

    // For ScriptedDialogs.
    bool runModalScript(QObject* window);
    bool pageSetupAnswer();
    bool printAnswer();

private:
    enum Kind { Message, Folder, Url, Beep, Modal, PageSetup, Print };
    struct Expectation {
        Kind kind;
        QString text;
        Answer answer = AnswerOk;
        bool flag = false;
        QByteArray className;
        std::function<void(QObject*)> script;
    };
    bool take(Kind kind, const QString& what, Expectation& out);
    QList<Expectation> fQueue;
};

#define VERIFY_SCRIPT_USED(prompter) (prompter).verifyAllUsed(__FILE__, __LINE__)
