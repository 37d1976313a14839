#include "TypesReseau.h"

#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

void EnregistreTypesReseau()
{
    // A request registers its own type; an access manager registers those
    // of its replies, its proxies and its transfers (some of them private to
    // Qt, so only its construction names them all).
    const QNetworkRequest Requete;
    const QNetworkAccessManager Gestionnaire;
    // Registered by the first request a manager sends.
    (void)QMetaType::fromType<QNetworkRequest::RedirectPolicy>().id();
}
