// Form messages: the drawer's list of the cached input forms, the entry
// screen of the form tapped, and its validation sent as a "jsonms:" message.
#include "TFrameConversations.h"

#include "FocusPage.h"
#include "TCacheConversations.h"
#include "TFrameMasqueDeSaisie.h"
#include "TListeChamps.h"
#include "TMasqueDeSaisieDB.h"
#include "UiGuard.h"

#include <QBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int KRoleIdMasque = Qt::UserRole + 1;
}

void TFrameConversations::CreeComposantsMasques()
{
    btMasques = new QPushButton(QStringLiteral("Masques de saisie "), TabSelection);
    btMasques->setObjectName(QStringLiteral("btMasques"));
    btMasques->setMinimumHeight(44);
    // Below the drawer's other buttons, above its closing stretch.
    auto* LS = static_cast<QBoxLayout*>(TabSelection->layout());
    LS->insertWidget(LS->count() - 1, btMasques);

    TabMasquedeSaisie = new QWidget(TabControlMultiView1);
    TabMasquedeSaisie->setObjectName(QStringLiteral("TabMasquedeSaisie"));
    auto* L = new QVBoxLayout(TabMasquedeSaisie);
    lvMasqueDeSaisie = new QListWidget(TabMasquedeSaisie);
    lvMasqueDeSaisie->setObjectName(QStringLiteral("lvMasqueDeSaisie"));
    lvMasqueDeSaisie->setAccessibleName(QStringLiteral("Masques de saisie"));
    L->addWidget(lvMasqueDeSaisie);
    TabControlMultiView1->addWidget(TabMasquedeSaisie);

    connect(btMasques, &QPushButton::clicked, this,
            [this] { GuardUi(QStringLiteral("btMasquesClick"), [this] { btMasquesClick(); }, this); });
    connect(lvMasqueDeSaisie, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) {
        GuardUi(QStringLiteral("lvMasqueDeSaisieItemClick"), [this, AItem] { lvMasqueDeSaisieItemClick(AItem); }, this);
    });
}

void TFrameConversations::btMasquesClick()
{
    lvMasqueDeSaisie->clear();
    for (const TLigneMasque& Masque : FCache->Masques()) {
        auto* Item = new QListWidgetItem(Masque.Nom, lvMasqueDeSaisie);
        Item->setData(KRoleIdMasque, Masque.IdMasque);
    }
    TabControlMultiView1->setCurrentWidget(TabMasquedeSaisie);
}

void TFrameConversations::lvMasqueDeSaisieItemClick(QListWidgetItem* AItem)
{
    if (!AItem)
        return;
    MontreMultiView1(false);
    Saisie(AItem->data(KRoleIdMasque).toInt());
}

void TFrameConversations::Saisie(int AIdMasque)
{
    // One entry frame at a time: a form still open is given up.
    LibereSaisie();
    FMasqueEnSaisie = FCache->ChargeMasque(AIdMasque);
    FrameMasqueDeSaisie = new TFrameMasqueDeSaisie(TabMasque);
    FrameMasqueDeSaisie->setObjectName(QStringLiteral("FrameMasqueDeSaisie"));
    if (!TabMasque->layout()) {
        auto* L = new QVBoxLayout(TabMasque);
        L->setContentsMargins(0, 0, 0, 0);
    }
    TabMasque->layout()->addWidget(FrameMasqueDeSaisie);
    FrameMasqueDeSaisie->SetMasqueSaisie(FMasqueEnSaisie.get());
    FrameMasqueDeSaisie->SetOnAnnulationSaisie([this](QObject* Sender) { OnAnnulationSaisie(Sender); });
    FrameMasqueDeSaisie->SetOnValidationSaisie([this](QObject* Sender) { OnValidationSaisie(Sender); });
    TabControlMain->setCurrentWidget(TabMasque);
    FrameMasqueDeSaisie->OuvreChamps(QString());
    // The operator types into the first field at once.
    DonneFocusALaPage(FrameMasqueDeSaisie->lbChamps);
}

void TFrameConversations::LibereSaisie()
{
    if (!FrameMasqueDeSaisie)
        return;
    // The frame may be inside its own event: it goes once the event has
    // returned, and the form it shows goes with it.
    TFrameMasqueDeSaisie* Frame = FrameMasqueDeSaisie;
    FrameMasqueDeSaisie = nullptr;
    std::shared_ptr<TMasqueDeSaisieDB> Masque(std::move(FMasqueEnSaisie));
    connect(Frame, &QObject::destroyed, Frame, [Masque] {});
    Frame->hide();
    Frame->deleteLater();
}

void TFrameConversations::OnValidationSaisie(QObject*)
{
    if (!FMasqueEnSaisie)
        return;
    MemoChat2->setPlainText(QStringLiteral("jsonms:") + FMasqueEnSaisie->toJSON(FMonIdAppareil));
    LibereSaisie();
    TabControlMain->setCurrentWidget(TabMessages);
    // Messages stored while the form showed join the list first.
    ChargeChat();
    EnvoiMessage();
}

void TFrameConversations::OnAnnulationSaisie(QObject*)
{
    LibereSaisie();
    TabControlMain->setCurrentWidget(TabMessages);
    ChargeChat();
}
