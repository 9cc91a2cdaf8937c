#pragma once

#include <QString>
#include <QUrl>

// The blocking interactions that logic may need: message boxes, beep, folder
// chooser and the desktop launcher. The program shows the real thing; tests
// answer from a script, and an unexpected call fails the test.
class Prompter {
public:
    enum Buttons { Ok, OkCancel, YesNo };
    enum Answer { AnswerOk, AnswerCancel, AnswerYes, AnswerNo };

    virtual ~Prompter() = default;
    // Shows text as plain text, never as markup.
    virtual Answer message(const QString& text, Buttons buttons = Ok) = 0;
    virtual void beep() = 0;
    // The chosen folder's path, or the empty text when the user cancelled.
    virtual QString chooseFolder(const QString& title, const QString& prompt,
                                 const QString& buttonCaption, const QString& initialFolder) = 0;
    // Hands url to the desktop; true when a launcher took it.
    virtual bool openUrl(const QUrl& url) = 0;
};
