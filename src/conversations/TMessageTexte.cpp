#include "TMessageTexte.h"

#include "THTMLText.h"

#include <QtMath>

TMessageTexte::TMessageTexte(TFrameChat* AFrameChat, THTMLText* AhtMessage, THTMLText* AhtData)
    : FFrameChat(AFrameChat), FhtMessage(AhtMessage), FhtData(AhtData)
{
}

double TMessageTexte::CalcSize()
{
    double h = CalcSizeHtml(FhtMessage, FTexte);
    if (FhtData) {
        if (FData.isEmpty()) {
            FhtData->setVisible(false);
        } else {
            h += CalcSizeHtml(FhtData, FData);
            FhtData->setVisible(true);
        }
    }
    return h;
}

double TMessageTexte::CalcSizeHtml(THTMLText* AControl, const QString& ATexte)
{
    AControl->SetHTMLText(ATexte);
    const double hauteur = AControl->Hauteur();
    AControl->resize(AControl->width(), qCeil(hauteur));
    return hauteur;
}

bool TMessageTexte::Tronque() const
{
    return FhtMessage->Tronque() || (FhtData && !FData.isEmpty() && FhtData->Tronque());
}

void TMessageTexte::AfficheSuite()
{
    FhtMessage->AfficheSuite();
    if (FhtData && !FData.isEmpty())
        FhtData->AfficheSuite();
}
