/*
 * Keeps a queue of expected interactions, each with its kind and answer. Each call takes the head
 * only when its kind matches. Otherwise it fails the test through QTest::qFail and answers as a
 * cancel, false or empty. verifyAllUsed reports what is left at the end.
 */
#include "support/ScriptedPrompter.h"

#include <QTest>

namespace {
// Indexed by Kind, so the names must follow the enum's order: Message, Folder, Url, Beep, Modal,
// PageSetup, Print.
const char* kindName(int k) {
    static const char* names[] = {"message box",  "folder chooser", "desktop launcher", "beep",
                                  "modal window", "page setup",     "print dialog"};
    return names[k];
}
} // namespace

ScriptedPrompter::~ScriptedPrompter() = default;

void ScriptedPrompter::expectMessage(const QString& text, Answer answer) {
    // Fields in Expectation's order: kind, text, answer, flag, className, script.
    fQueue.append({Message, text, answer, false, {}, {}});
}

void ScriptedPrompter::expectChooseFolder(const QString& result) {
    fQueue.append({Folder, result, AnswerOk, false, {}, {}});
}

void ScriptedPrompter::expectOpenUrl(bool result) {
    // The URL itself is never compared; flag carries the value openUrl will return.
    fQueue.append({Url, {}, AnswerOk, result, {}, {}});
}

void ScriptedPrompter::expectBeep() {
    fQueue.append({Beep, {}, AnswerOk, false, {}, {}});
}

void ScriptedPrompter::expectModal(const char* className, std::function<void(QObject*)> script) {
    fQueue.append({Modal, {}, AnswerOk, false, QByteArray(className), std::move(script)});
}

void ScriptedPrompter::expectPageSetup(bool confirmed) {
    fQueue.append({PageSetup, {}, AnswerOk, confirmed, {}, {}});
}

void ScriptedPrompter::expectPrint(bool confirmed) {
    fQueue.append({Print, {}, AnswerOk, confirmed, {}, {}});
}

bool ScriptedPrompter::take(Kind kind, const QString& what, Expectation& out) {
    // An empty queue and another kind at the head both fail; the head stays queued, so later calls
    // are checked against it again.
    if (fQueue.isEmpty() || fQueue.constFirst().kind != kind) {
        const QString expected = fQueue.isEmpty()
                                     ? QStringLiteral("nothing")
                                     : QLatin1String(kindName(fQueue.constFirst().kind));
        // qFail only records the failure; returning false is what makes the caller give its
        // cancel-like answer.
        QTest::qFail(qPrintable(QStringLiteral("Unexpected %1 (%2); the script expected %3")
                                    .arg(QLatin1String(kindName(kind)), what, expected)),
                     __FILE__, __LINE__);
        return false;
    }
    out = fQueue.takeFirst();
    return true;
}

Prompter::Answer ScriptedPrompter::message(const QString& text, Buttons) {
    // Recorded before the check, so messages also lists a message the script did not expect.
    messages.append(text);
    Expectation e;
    if (!take(Message, text, e))
        return AnswerCancel;
    // A wrong text fails the test, but the expectation is still used up and its answer returned.
    if (e.text != text)
        QTest::qFail(
            qPrintable(QStringLiteral("Message box shows \"%1\", the script expected \"%2\"")
                           .arg(text, e.text)),
            __FILE__, __LINE__);
    return e.answer;
}

void ScriptedPrompter::beep() {
    Expectation e;
    take(Beep, QString(), e);
}

QString ScriptedPrompter::chooseFolder(const QString& title, const QString& prompt,
                                       const QString& buttonCaption, const QString& initialFolder) {
    // Recorded first as well; the title names the request in a failure message, and an unexpected
    // request answers an empty path.
    folderRequests.append({title, prompt, buttonCaption, initialFolder});
    Expectation e;
    if (!take(Folder, title, e))
        return QString();
    return e.text;
}

bool ScriptedPrompter::openUrl(const QUrl& url) {
    openedUrls.append(url);
    Expectation e;
    if (!take(Url, url.toString(), e))
        return false;
    return e.flag;
}

bool ScriptedPrompter::runModalScript(QObject* window) {
    const char* cls = window->metaObject()->className();
    Expectation e;
    if (!take(Modal, QLatin1String(cls), e))
        return false;
    // An empty className accepts any window class; on a mismatch the script is not run.
    if (!e.className.isEmpty() && e.className != cls) {
        QTest::qFail(qPrintable(QStringLiteral("Modal window %1 opened, the script expected %2")
                                    .arg(QLatin1String(cls), QLatin1String(e.className))),
                     __FILE__, __LINE__);
        return false;
    }
    // The script receives the window itself; ScriptedDialogs' wrapper casts it to the expected
    // type and skips it when the cast fails.
    if (e.script)
        e.script(window);
    return true;
}

bool ScriptedPrompter::pageSetupAnswer() {
    Expectation e;
    // An unexpected request answers false, as a cancelled dialog would.
    return take(PageSetup, QString(), e) && e.flag;
}

bool ScriptedPrompter::printAnswer() {
    Expectation e;
    return take(Print, QString(), e) && e.flag;
}

void ScriptedPrompter::verifyAllUsed(const char* file, int line) {
    if (fQueue.isEmpty())
        return;
    // Only the first leftover is named; clearing the queue keeps a later call from reporting the
    // same ones again.
    const QString left = QLatin1String(kindName(fQueue.constFirst().kind));
    fQueue.clear();
    QTest::qFail(qPrintable(QStringLiteral("The script still expected a %1").arg(left)), file,
                 line);
}
