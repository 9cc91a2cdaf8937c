#include "platform/FittedMessageBox.h"

#include <QScreen>

FittedMessageBox::FittedMessageBox(Prompter::CutText text, Prompter::Buttons buttons,
                                   QWidget* parent)
    : QMessageBox(parent), fText(std::move(text)) {
    setTextFormat(Qt::PlainText);
    setText(fText(Prompter::kUncut));
    switch (buttons) {
    case Prompter::Ok:
        setStandardButtons(QMessageBox::Ok);
        break;
    case Prompter::OkCancel:
        setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        setDefaultButton(QMessageBox::Ok);
        break;
    case Prompter::YesNo:
        setIcon(QMessageBox::Question);
        setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
}

void FittedMessageBox::showEvent(QShowEvent* event) {
    // Before the base class places the box, which it does by its size.
    fit();
    QMessageBox::showEvent(event);
}

void FittedMessageBox::fit() {
    // The box is visible, not yet on screen: each setText sizes it again.
    // Doubling the cap, then halving the gap, keeps every layout near the
    // screen's size, however many names the lists hold.
    const QString whole = fText(Prompter::kUncut);
    int fitting = 0; // what is shown when even one name a list is too many
    int tooMany = 0;
    for (int cap = 1;; cap *= 2) {
        const QString text = fText(cap);
        setText(text);
        if (!fits()) {
            tooMany = cap;
            break;
        }
        fitting = cap;
        if (text == whole || cap > whole.size())
            return;
    }
    while (tooMany - fitting > 1) {
        const int cap = fitting + (tooMany - fitting) / 2;
        setText(fText(cap));
        (fits() ? fitting : tooMany) = cap;
    }
    setText(fText(fitting));
}

bool FittedMessageBox::fits() const {
    return frameGeometry().height() <= screen()->availableGeometry().height();
}
