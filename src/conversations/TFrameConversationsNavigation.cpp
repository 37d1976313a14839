// Page navigation of the conversations screen (title bar, back button, badge
// of the open conversation) and the page that starts a new conversation.
#include "TFrameConversations.h"

#include "IsolatDirection.h"
#include "IDravoBaseService.h"
#include "NomsAccessibles.h"
#include "RecordsServeur.h"
#include "TCacheConversations.h"
#include "TDravoConnexion.h"
#include "TFrameListeChat.h"
#include "TJetonUi.h"
#include "TListBox.h"
#include "TRunThreadPool.h"
#include "TZandrelLogger.h"
#include "XDataExceptions.h"
#include "UiGuard.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The keys that check or uncheck the recipient row the keyboard is on, as a
// tap does: Space, Return and Enter.
class TToucheCoche : public QObject {
public:
    TToucheCoche(QListWidget* AListe, std::function<void(QListWidgetItem*)> ACoche)
        : QObject(AListe), FListe(AListe), FCoche(std::move(ACoche))
    {
    }

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::KeyPress) {
            const auto* Touche = static_cast<QKeyEvent*>(AEvent);
            const bool Coche = Touche->key() == Qt::Key_Space || Touche->key() == Qt::Key_Return ||
                               Touche->key() == Qt::Key_Enter;
            QListWidgetItem* Item = FListe->currentItem();
            if (Coche && (Touche->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && Item && !Item->isHidden()) {
                FCoche(Item);
                AEvent->accept();
                return true;
            }
        }
        return QObject::eventFilter(AObjet, AEvent);
    }

private:
    QListWidget* FListe;
    std::function<void(QListWidgetItem*)> FCoche;
};

}  // namespace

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
        // The keys go down the page as the eye does: title, search, the
        // recipients, then the button that starts the conversation.
        QWidget::setTabOrder(EditTitre, EditRechercheAppareils);
        QWidget::setTabOrder(EditRechercheAppareils, lvAppareils);
        QWidget::setTabOrder(lvAppareils, btDemarrerConversation);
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
    lvAppareils->installEventFilter(
        new TToucheCoche(lvAppareils, [this](QListWidgetItem* AItem) { lvAppareilsItemClick(AItem); }));
    connect(EditTitre, &QLineEdit::textChanged, this, [this] { EditTitreChangeTracking(); });
    connect(btDemarrerConversation, &QToolButton::clicked, this,
            Protege("btDemarrerConversationClick", [this] { btDemarrerConversationClick(); }));
    connect(TabControlMain, &QStackedWidget::currentChanged, this, [this] { TabControlMainChange(); });
    connect(btRetourListe, &QToolButton::clicked, this, Protege("btRetourListeClick", [this] { btRetourListeClick(); }));
    // The page shown at creation follows the same rules.
    TabControlMainChange();
}

void TFrameConversations::ChargeDestinataires()
{
    lvAppareils->clear();
    for (const TLigneAppareil& Appareil : FCache->Appareils())
        // This device is never its own recipient.
        if (Appareil.IdAppareil != FMonIdAppareil)
            AjouteAppareils(Appareil.IdAppareil, Appareil.Nom, false);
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
    btDemarrerConversation->setEnabled(!FCreationEnCours && !Destinataires().isEmpty() && !EditTitre->text().isEmpty());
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

namespace {

// The ids of a recipients text ("103,102"), sorted: the same recipients
// whatever their order.
QString IdsTries(const QString& ADestinataires)
{
    QList<int> Ids;
    for (const QString& Id : ADestinataires.split(QLatin1Char(','), Qt::SkipEmptyParts))
        Ids << Id.trimmed().toInt();
    std::sort(Ids.begin(), Ids.end());
    QStringList Textes;
    for (int Id : Ids)
        Textes << QString::number(Id);
    return Textes.join(QLatin1Char(','));
}

// Whether the server holds a conversation that this device made, titled
// ATitre, with exactly the device and ADestinataires as participants, above
// AMaxIdAvant.
bool ConversationDejaCreee(IDravoBaseService& AService, qint32 AMonIdAppareil, const QString& ATitre,
                           const QString& ADestinataires, int AMaxIdAvant)
{
    const QString Attendus = IdsTries(ADestinataires + QLatin1Char(',') + QString::number(AMonIdAppareil));
    const TListeArray<Tconversations> Conversations =
        AService.Conversations(AMonIdAppareil, AMaxIdAvant, QDate::currentDate().startOfDay());
    for (const Tconversations& C : Conversations) {
        if (C.titre != ATitre || C.idappareils != AMonIdAppareil)
            continue;
        QStringList Participants;
        for (const Tparticipants& P : AService.participants_conversation(C.idconversation))
            Participants << QString::number(P.idappareils);
        if (IdsTries(Participants.join(QLatin1Char(','))) == Attendus)
            return true;
    }
    return false;
}

}  // namespace

void TFrameConversations::btDemarrerConversationClick()
{
    // One creation at a time: the button stays off until its answer.
    if (FCreationEnCours)
        return;
    TCreationIncertaine Demande{EditTitre->text(), Destinataires(), 0};
    TabControlMain->setCurrentWidget(TabListeConversations);
    // The same conversation as one whose answer was lost is looked for first.
    std::optional<int> ChercherAuDessusDe;
    if (FCreationIncertaine && FCreationIncertaine->Titre == Demande.Titre &&
        IdsTries(FCreationIncertaine->Destinataires) == IdsTries(Demande.Destinataires))
        ChercherAuDessusDe = FCreationIncertaine->MaxIdAvant;
    Demande.MaxIdAvant = ChercherAuDessusDe ? *ChercherAuDessusDe : FCache->MaxIdConversations();
    FCreationEnCours = true;
    btDemarrerConversation->setEnabled(false);
    btNouvelleConversation->setEnabled(false);
    SetIndicatorVisible(true);
    const TContexteTache C = Contexte();
    TaskRun(QStringLiteral("NouvelleConversation"), [C, Demande, ChercherAuDessusDe] {
        bool Reussie = false;
        bool Incertaine = false;
        QString Message;
        try {
            const std::shared_ptr<TDravoConnexion> Cnx = C.Connexion();
            IDravoBaseService& Service = Cnx->DravoBaseService();
            if (!ChercherAuDessusDe ||
                !ConversationDejaCreee(Service, C.MonIdAppareil, Demande.Titre, Demande.Destinataires,
                                       *ChercherAuDessusDe))
                Service.NouvelleConversation(C.MonIdAppareil, 0, Demande.Titre, Demande.Destinataires);
            Reussie = true;
        } catch (const std::exception& Erreur) {
            C.Logger->SendException(QStringLiteral("NouvelleConversation"), Erreur);
            if (const auto* Refus = dynamic_cast<const EXDataClientRequestException*>(&Erreur)) {
                Message = QStringLiteral("Le serveur a refusé de créer la conversation « ") + IsoleDirection(Demande.Titre) +
                          QStringLiteral(" » (erreur ") + QString::number(Refus->StatusCode()) +
                          QStringLiteral(") : elle n'a pas été créée.");
                if (!Refus->ErrorMessage().isEmpty())
                    Message += QStringLiteral(" Détail : ") + Refus->ErrorMessage();
            } else {
                // No answer: the server may have made it all the same.
                Incertaine = true;
                Message = QStringLiteral("La création de la conversation « ") + IsoleDirection(Demande.Titre) +
                          QStringLiteral(" » n'a pas pu être confirmée : le serveur n'a pas répondu. Elle a peut-être "
                                         "été créée ; si c'est le cas, elle apparaîtra dans la liste. La demander de "
                                         "nouveau ne la créera pas deux fois.");
            }
        }
        RemetUi(
            C.Jeton, QStringLiteral("NouvelleConversation"),
            [Jeton = C.Jeton, Reussie, Incertaine, Message, Demande] {
                if (TFrameConversations* Ecran = TFrameConversations::EcranDe(Jeton))
                    Ecran->FinCreation(Reussie, Incertaine, Message, Demande);
            },
            C.Logger);
    });
}

void TFrameConversations::FinCreation(bool AReussie, bool AIncertaine, const QString& AMessage,
                                      const TCreationIncertaine& ADemande)
{
    FCreationEnCours = false;
    SetIndicatorVisible(false);
    btNouvelleConversation->setEnabled(true);
    TesteOkNouvelleConversation();
    if (AReussie)
        FCreationIncertaine.reset();
    else if (AIncertaine)
        FCreationIncertaine = ADemande;
    if (!AReussie)
        MontreErreurUi(AMessage, this);
}

void TFrameConversations::TabControlMainChange()
{
    QWidget* Page = TabControlMain->currentWidget();
    // An update list that came while another page was open.
    if (Page == TabListeConversations && FMajDifferee && ListeMajProc) {
        FMajDifferee = false;
        TabControlMain->setCurrentWidget(TabMaj);
        return;
    }
    TextNom->setVisible(Page == TabListeConversations || Page == TabMessages || Page == TabDestinataires);
    btRetourListe->setVisible(Page == TabMessages || Page == TabDestinataires ||
                              (Page == TabListeConversations && static_cast<bool>(FOnFin)));
    if (Page != TabMessages) {
        CircleQC->hide();
        MontreMultiView1(false);
    }
    // The messages page shown again after the operator left it: its bubbles
    // come back from the cache.
    if (Page == TabMessages && IdConversationCourante > 0 && FrameListeChat->lbChat->Count() == 0)
        ChargeChat();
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
    // The operator leaves the conversation: its bubbles go and give their
    // memory back (shown again, they come back from the cache).
    VideBulles();
    TabControlMain->setCurrentWidget(TabListeConversations);
}
