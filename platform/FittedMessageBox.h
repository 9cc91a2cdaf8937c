#pragma once

#include "platform/Prompter.h"

#include <QMessageBox>

// The program's message box: its text plain, never markup, with the buttons
// asked for. As it is shown, it takes the largest cap of its text that lets
// the whole box fit the screen's available height, so that the closing
// sentences and the buttons stay in sight.
class FittedMessageBox : public QMessageBox {
public:
    FittedMessageBox(Prompter::CutText text, Prompter::Buttons buttons, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fit();
    bool fits() const;

    Prompter::CutText fText;
};
