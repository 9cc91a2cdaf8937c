#include "platform/Translations.h"

#include "platform/FrenchTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QLocale Translations::frenchLocale(const QLocale& machine) {
    if (machine.language() == QLocale::French && machine.territory() != QLocale::AnyTerritory)
        return QLocale(QLocale::French, machine.territory());
    return QLocale(QLocale::French, QLocale::France);
}

bool Translations::installFrench(QCoreApplication& app) {
    const QLocale french = frenchLocale(QLocale::system());
    QLocale::setDefault(french);
    // Asked last, so first: only for what Qt's translation lacks.
    auto* own = new FrenchTexts(&app);
    // "qtbase" covers the widgets and print support; owned by app for the run.
    auto* translator = new QTranslator(&app);
    const bool loaded = translator->load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                        QCoreApplication::installTranslator(translator);
    if (!loaded)
        delete translator;
    QCoreApplication::installTranslator(own);
    return loaded;
}
