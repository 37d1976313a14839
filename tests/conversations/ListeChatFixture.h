// What the bubble tests share: a fake conversations screen that renders
// forms, position and form texts, the height of a plain line, and a shown
// bubble list 600 wide.
#pragma once

#include "Exception.h"
#include "IInterfaceMain.h"
#include "TChatPosition.h"
#include "TFrameListeChat.h"
#include "TLbiChat.h"
#include "TMasqueJSON.h"
#include "TMessageDecode.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The conversations screen as bubbles see it: renders a filled form as
// "Masque <id>" and one line per field.
class FakeInterfaceMain : public IInterfaceMain {
public:
    int Appels = 0;
    bool Echoue = false;
    void InterpreteMasque(const TMasqueJSON& AMasque, QString& texte, QString& data, bool FormatCourt) override
    {
        ++Appels;
        if (Echoue)
            throw Exception(QStringLiteral("cache closed"));
        texte = QStringLiteral("Masque %1").arg(AMasque.idmasquedesaisie());
        QStringList lignes;
        for (const auto& champ : AMasque.champs())
            lignes << champ->nom() + QStringLiteral(" = <b>") + champ->valeur() + QStringLiteral("</b>");
        data = FormatCourt ? QString() : lignes.join(QStringLiteral("\r\n"));
        if (FormatCourt)
            data = QStringLiteral("dropped by the quote");  // a quote has no data control
    }
};

inline QString Position(const QString& AMt, double ALat = 43.5, double ALong = -1.25, const QString& ALd = {})
{
    TMessageCoordonnes c;
    c.Setmt(AMt);
    c.Setlat(ALat);
    c.Setlong(ALong);
    c.Setld(ALd);
    c.Setcom(QStringLiteral("Pau"));
    c.Setdfci(QStringLiteral("KD12"));
    return TexteMessageCoordonnees(c);
}

inline QString Formulaire(int AIdMasque = 7)
{
    return QStringLiteral(R"(jsonms:{"champs":[{"valeur":"2","nom":"Victimes","extra":""},)"
                          R"({"valeur":"1","nom":"Blesses","extra":""}],"dateHeure":"2024-05-01T10:00:00.000Z",)"
                          R"("idappareils":3,"idmasquedesaisie":%1,"identifiant":"Bilan"})")
        .arg(AIdMasque);
}

double Ligne(int APixels)
{
    QFont f;
    f.setPixelSize(APixels);
    return QFontMetricsF(f).height() + 2;
}

// A shown list 600 wide, with the fake screen as InterfaceMain.
class ListeChatFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InterfaceMain = &Ecran;
        Liste = std::make_unique<TFrameListeChat>();
        Liste->resize(600, 800);
        Liste->show();
    }
    void TearDown() override
    {
        Liste.reset();
        InterfaceMain = nullptr;
    }

    TLbiChat* Ajoute(qint32 AId, const QString& ATexte, TChatPosition ACote = TChatPosition::cpLeft,
                     qint32 AReponseA = 0, const QString& ATexteReponse = {}, bool ANouveau = false)
    {
        return Liste->AjouteChat(ANouveau, QStringLiteral("12 VSAV Pau"), QStringLiteral("10:42:07"), ATexte,
                                 ATexteReponse, AReponseA > 0 ? QStringLiteral("3 CCF Lons") : QString(), ACote, AId,
                                 1, AReponseA, false);
    }

    FakeInterfaceMain Ecran;
    std::unique_ptr<TFrameListeChat> Liste;
};

} // namespace
