#include "Exception.h"

QString ExceptionMessage(const std::exception& E)
{
    if (auto* own = dynamic_cast<const Exception*>(&E))
        return own->Message();
    return QString::fromUtf8(E.what());
}

QString TexteOperateur(const std::exception& E)
{
    const auto* Propre = dynamic_cast<const Exception*>(&E);
    if (!Propre)
        return QStringLiteral("Une erreur inattendue est survenue ; le détail est dans le journal.");
    if (const QString Texte = Propre->PourOperateur(); !Texte.isEmpty())
        return Texte;
    // The layers above name their failures; the kind is enough to word them.
    const QString Classe = Propre->ClassName();
    const QString Texte = Propre->Message();
    if (Classe == QLatin1String("EXDataAbortedException"))
        return QStringLiteral("La demande au serveur a été abandonnée.");
    if (Classe == QLatin1String("EXDataTimeoutException"))
        return QStringLiteral("Le serveur ne répond pas à temps. Nouvel essai à la prochaine demande.");
    if (Classe == QLatin1String("EXDataHttpException"))
        return QStringLiteral("Le serveur ne peut pas être joint. Vérifiez la connexion réseau ; nouvel essai à la "
                              "prochaine demande.");
    if (Classe == QLatin1String("EXDataAnswerTooLargeException"))
        return QStringLiteral("La réponse du serveur est trop grande pour être lue.");
    if (Classe == QLatin1String("EXDataAnswerUnreadableException"))
        return QStringLiteral("La réponse du serveur n'a pas pu être décodée ; le détail est dans le journal.");
    if (Classe == QLatin1String("EXDataClientRequestException"))
        return QStringLiteral("Le serveur a refusé la demande ; le détail est dans le journal.");
    if (Classe == QLatin1String("EDatabaseError")) {
        if (Texte.contains(QLatin1String("readonly"), Qt::CaseInsensitive) ||
            Texte.contains(QLatin1String("read-only"), Qt::CaseInsensitive))
            return QStringLiteral("Le cache local est en lecture seule : les nouvelles données ne peuvent pas y "
                                  "être enregistrées. Nouvel essai en cours.");
        if (Texte.contains(QLatin1String("database is locked"), Qt::CaseInsensitive) ||
            Texte.contains(QLatin1String("database is busy"), Qt::CaseInsensitive))
            return QStringLiteral("Le cache local est occupé par un autre programme. Nouvel essai en cours.");
        return QStringLiteral("Le cache local n'a pas pu être lu ou écrit ; le détail est dans le journal.");
    }
    if (Classe == QLatin1String("EConvertError") && Texte.contains(QLatin1String("answer")))
        return QStringLiteral("La réponse du serveur n'a pas pu être lue. Nouvel essai à la prochaine demande.");
    return QStringLiteral("L'opération a échoué ; le détail est dans le journal.");
}
