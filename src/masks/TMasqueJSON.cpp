#include "TMasqueJSON.h"

#include <QLocale>

const TClassDescriptor& TMasqueChampsJSON::ClassInfo()
{
    using C = TMasqueChampsJSON;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("TMasqueChampsJSON"), {
        Field(QStringLiteral("Fvaleur"), &C::Fvaleur),
        Field(QStringLiteral("Fnom"), &C::Fnom),
        Field(QStringLiteral("Fextra"), &C::Fextra),
    });
    return d;
}

const TClassDescriptor& TMasqueJSON::ClassInfo()
{
    using C = TMasqueJSON;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("TMasqueJSON"), {
        Field(QStringLiteral("Fchamps"), &C::Fchamps),
        Field(QStringLiteral("FDateHeure"), &C::FDateHeure),
        Field(QStringLiteral("Fidappareils"), &C::Fidappareils),
        Field(QStringLiteral("Fidmasquedesaisie"), &C::Fidmasquedesaisie),
        Field(QStringLiteral("Fidentifiant"), &C::Fidentifiant),
    });
    return d;
}

TMasqueChampsJSON* TMasqueJSON::AjouteChamp()
{
    Fchamps.push_back(std::make_unique<TMasqueChampsJSON>());
    return Fchamps.back().get();
}

QString TMasqueJSON::AsText() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString s = QStringLiteral("--%1--(%2)").arg(Fidentifiant, QLocale().toString(FDateHeure, QLocale::ShortFormat)) + crlf;
    for (const auto& c : Fchamps)
        s += QStringLiteral("%1 = %2").arg(c->nom(), c->valeur()) + crlf;
    return s;
}
