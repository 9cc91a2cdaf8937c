/*
 * Declares the Preferences dialog, an ODialog over the export extension, character set and line
 * end; its controls are public members made by CreateControls, and the two button actions accept
 * or reject it.
 */
#pragma once

#include "platform/OWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Preferences dialog: the three export preferences.
class wPreferences : public ODialog {
    Q_OBJECT
public:
    wPreferences();

    QPushButton* PushButton1;
    QLabel* StaticText1;
    QLineEdit* TextFieldextension;
    QLabel* Labelextension;
    QLabel* Labelextension1;
    QComboBox* popupencoding;
    QLabel* Labelextension2;
    QComboBox* popupeol;
    QPushButton* PushButton2;

    void PushButton1_Action();
    void PushButton2_Action();
    void InitCreate();

protected:
    void Event_Open();

private:
    void CreateControls();
};
