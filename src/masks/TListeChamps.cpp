#include "TListeChamps.h"

#include <QScrollBar>
#include <QVBoxLayout>

TListeChamps::TListeChamps(QWidget* AParent) : QScrollArea(AParent), FContenu(new QWidget)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // The rows sit on the list's own colour, as list rows do.
    FContenu->setObjectName(QStringLiteral("Contenu"));
    FContenu->setBackgroundRole(QPalette::Base);
    FDisposition = new QVBoxLayout(FContenu);
    FDisposition->setContentsMargins(0, 0, 0, 0);
    FDisposition->setSpacing(0);
    FDisposition->addStretch(1);
    setWidget(FContenu);
    FContenu->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
}

void TListeChamps::Vide()
{
    for (QWidget* r : FRangees)
        delete r;
    FRangees.clear();
    FEspace = 0;
    // Only the stretch stays.
    while (FDisposition->count() > 1)
        delete FDisposition->takeAt(0);
}

void TListeChamps::Ajoute(QWidget* ARangee, int AHauteur)
{
    ARangee->setParent(FContenu);
    ARangee->setFixedHeight(AHauteur);
    // Before the blank space, when there is some.
    FDisposition->insertWidget(int(FRangees.size()), ARangee);
    FRangees.push_back(ARangee);
    ARangee->show();
}

void TListeChamps::AjouteEspace(int AHauteur)
{
    FEspace += AHauteur;
    FDisposition->insertSpacing(FDisposition->count() - 1, AHauteur);
}

QWidget* TListeChamps::Rangee(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? FRangees[size_t(AIndex)] : nullptr;
}
