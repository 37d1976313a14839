// Page navigation of the conversations screen (title bar, back button, badge
// of the open conversation) and the page that starts a new conversation.
#include "TFrameConversations.h"

#include "NomsAccessibles.h"
#include "TCacheConversations.h"
#include "TDbField.h"
#include "TDravoConnexion.h"
#include "TRqAuto.h"
#include "TRqConversation.h"
#include "UiGuard.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

void TFrameConversations::LieNavigation()
{
    // The search box of the recipients list: rows whose name does not hold
    // the text are hidden (their check marks stay).
    if (auto* Groupe = qobject_cast<QGroupBox*>(lvAppareils->parentWidget())) {
        EditRechercheAppareils = new QLineEdit(Groupe);
        EditRechercheAppareils->setObjectName(QStringLiteral("EditRechercheAppareils"));
        EditRechercheAppareils->setPlaceholderText(QStringLiteral("Rechercher"));
        EditRechercheAppareils->setAccessibleName(QStringLiteral("Rechercher un destinataire"));
        EditRechercheAppareils->setClearButtonEnabled(true);
        NommeBoutonEffacer(EditRechercheAppareils);
        static_cast<QVBoxLayout*>(Groupe->layout())->insertWidget(0, EditRechercheAppareils);
        connect(EditRechercheAppareils, &QLineEdit::textChanged, this, [this](const QString& ATexte) {
            for (int i = 0; i < lvAppareils->count(); ++i) {
                QListWidgetItem* Item = lvAppareils->item(i);
                Item->setHidden(!Item->text().contains(ATexte, Qt::CaseInsensitive));
            }
        });
    }

    auto Protege = [this](const char* AName, auto AHandler) {
        return [this, AName, AHandler] { GuardUi(QString::fromLatin1(AName), AHandler, this); };
    };
    connect(btNouvelleConversation, &QToolButton::clicked, this,
            Protege("btNouvelleConversationClick", [this] { btNouvelleConversationClick(); }));
    connect(lvAppareils, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) { lvAppareilsItemClick(AItem); });
    connect(EditTitre, &QLineEdit::textChanged, this, [this] { EditTitreChangeTracking(); });
    connect(btDemarrerConversation, &QToolButton::clicked, this,
            Protege("btDemarrerConversationClick", [this] { btDemarrerConversationClick(); }));
    connect(TabControlMain, &QTabWidget::currentChanged, this, [this] { TabControlMainChange(); });
    connect(btRetourListe, &QToolButton::clicked, this, Protege("btRetourListeClick", [this] { btRetourListeClick(); }));
    // The page shown at creation follows the same rules.
    TabControlMainChange();
}

void TFrameConversations::ChargeDestinataires()
{
    lvAppareils->clear();
    std::lock_guard<std::recursive_mutex> Guard(ProtectionBaseSqlite());
    TRqAuto& Q = *rqAppareils();
    DBConversation()->appareils(Q);
    for (Q.First(); !Q.Eof(); Q.Next()) {
        const int Id = Q.FieldByName(QStringLiteral("idappareils")).AsInteger();
        // This device is never its own recipient.
        if (Id != FMonIdAppareil)
            AjouteAppareils(Id, Q.FieldByName(QStringLiteral("nom")).AsString(), false);
    }
}

QString TFrameConversations::Destinataires() const
{
    QStringList Ids;
    for (int i = 0; i < lvAppareils->count(); ++i) {
        const QListWidgetItem* Item = lvAppareils->item(i);
        if (Item->data(RoleCoche).toBool())
            Ids << QString::number(Item->data(RoleTag).toInt());
    }
    return Ids.join(QLatin1Char(','));
}

void TFrameConversations::TesteOkNouvelleConversation()
{
    btDemarrerConversation->setEnabled(!Destinataires().isEmpty() && !EditTitre->text().isEmpty());
}

void TFrameConversations::btNouvelleConversationClick()
{
    ChargeDestinataires();
    TabControlMain->setCurrentWidget(TabDestinataires);
    btDemarrerConversation->setEnabled(false);
}

void TFrameConversations::lvAppareilsItemClick(QListWidgetItem* AItem)
{
    if (!AItem)
        return;
    AItem->setData(RoleCoche, !AItem->data(RoleCoche).toBool());
    AffecteImage(AItem);
    TesteOkNouvelleConversation();
}

void TFrameConversations::EditTitreChangeTracking()
{
    TesteOkNouvelleConversation();
}

void TFrameConversations::btDemarrerConversationClick()
{
    TabControlMain->setCurrentWidget(TabListeConversations);
    // A synchronous call: the operator waits at most the connection's
    // time-out. The new conversation comes with the next refresh.
    const std::shared_ptr<TDravoConnexion> Connexion = FFabriqueConnexion();
    Connexion->DravoBaseService().NouvelleConversation(FMonIdAppareil, 0, EditTitre->text(), Destinataires());
}

void TFrameConversations::TabControlMainChange()
{
    QWidget* Page = TabControlMain->currentWidget();
    TextNom->setVisible(Page == TabListeConversations || Page == TabMessages || Page == TabDestinataires);
    btRetourListe->setVisible(Page == TabMessages || Page == TabDestinataires ||
                              (Page == TabListeConversations && static_cast<bool>(FOnFin)));
    if (Page != TabMessages) {
        CircleQC->hide();
        MontreMultiView1(false);
    }
    // The drawer belongs to the messages page.
    btMultiView1->setVisible(Page == TabMessages);
}

void TFrameConversations::btRetourListeClick()
{
    if (TabControlMain->currentWidget() == TabListeConversations) {
        if (FOnFin)
            FOnFin(this);
        return;
    }
    TabControlMain->setCurrentWidget(TabListeConversations);
}
