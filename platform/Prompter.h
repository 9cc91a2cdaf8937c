#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <limits>

// The blocking interactions that logic may need: message boxes, beep, folder
// chooser and the desktop launcher. The program shows the real thing; tests
// answer from a script, and an unexpected call fails the test.
class Prompter {
public:
    enum Buttons { Ok, OkCancel, YesNo };
    enum Answer { AnswerOk, AnswerCancel, AnswerYes, AnswerNo };

    // A message whose lists of names may be cut: its text with at most cap
    // names a list, the rest counted (CappedList).
    using CutText = std::function<QString(int cap)>;
    // The cap that cuts nothing.
    static constexpr int kUncut = std::numeric_limits<int>::max();

    virtual ~Prompter() = default;
    // Shows text as plain text, never as markup.
    virtual Answer message(const QString& text, Buttons buttons = Ok) = 0;
    // The same for a message that may hold long lists: the program shows the
    // largest cap that fits the screen, so the closing sentences and buttons
    // stay in sight; by default, the whole text.
    virtual Answer message(const CutText& text, Buttons buttons = Ok) {
        return message(text(kUncut), buttons);
    }
    virtual void beep() = 0;
    // The chosen folder's path, or the empty text when the user cancelled.
    virtual QString chooseFolder(const QString& title, const QString& prompt,
                                 const QString& buttonCaption, const QString& initialFolder) = 0;
    // Hands url to the desktop; true when a launcher took it.
    virtual bool openUrl(const QUrl& url) = 0;
};
