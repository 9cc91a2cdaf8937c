#pragma once

#include <QTranslator>

// The toolkit's texts the program shows that Qt's French translation lacks
// (Qt 6 moved or reworded them): the file type of a folder in the folder
// chooser, the double-sided printing options of the print dialog.
class FrenchTexts : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }
};
