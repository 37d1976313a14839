#include "TFrameRechercheLieuxDits.h"

#include "RecordsServeur.h"
#include "TDbMemTable.h"
#include "TDravoConnexion.h"
#include "TexteBorne.h"
#include "TListeArray.h"
#include "TJetonUi.h"
#include "TRunThreadPool.h"
#include "UiGuard.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The role holding an item's detail line (the lieu-dit's kind) and the one
// holding its row in the table.
constexpr int RoleDetail = Qt::UserRole + 1;
constexpr int RoleLigne = Qt::UserRole + 2;

// The server's lieu-dit records carry their coordinates as plain numbers,
// which hold 0 where the server gave none. No place the services cover lies
// on the equator, and none is expected exactly on the Greenwich meridian: a
// lieu-dit with a 0 coordinate has no position and cannot be chosen.
bool APosition(double ALat, double ALng) { return ALat != 0.0 && ALng != 0.0; }

// An item as a main text with a smaller grey detail line below it.
class TDelegueDetail : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex&) const override
    {
        const QFontMetrics fm(AOption.font);
        return QSize(100, fm.height() * 2 + 10);
    }

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        QStyleOptionViewItem o(AOption);
        initStyleOption(&o, AIndex);
        o.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &o, APainter, o.widget);
        const QRect r = AOption.rect.adjusted(8, 4, -8, -4);
        const bool choisi = AOption.state & QStyle::State_Selected;
        const QPalette::ColorGroup groupe = (o.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        APainter->save();
        APainter->setFont(AOption.font);
        APainter->setPen(AOption.palette.color(groupe, choisi ? QPalette::HighlightedText : QPalette::Text));
        APainter->drawText(r, Qt::AlignLeft | Qt::AlignTop, AIndex.data(Qt::DisplayRole).toString());
        QFont petite = AOption.font;
        petite.setPointSizeF(petite.pointSizeF() * 0.85);
        APainter->setFont(petite);
        APainter->setPen(choisi ? AOption.palette.color(QPalette::HighlightedText) : QColor(0x70, 0x70, 0x70));
        APainter->drawText(r, Qt::AlignLeft | Qt::AlignBottom, AIndex.data(RoleDetail).toString());
        APainter->restore();
    }
};

} // namespace

// ---- TAniIndicator ----

TAniIndicator::TAniIndicator(QWidget* AParent) : QWidget(AParent), FTimer(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FTimer->setInterval(80);
    connect(FTimer, &QTimer::timeout, this, [this] {
        FAngle = (FAngle + 30) % 360;
        update();
    });
    resize(sizeHint());
}

void TAniIndicator::SetEnabled(bool AValue)
{
    FEnabled = AValue;
    if (AValue)
        FTimer->start();
    else
        FTimer->stop();
    update();
}

void TAniIndicator::paintEvent(QPaintEvent*)
{
    if (!FEnabled)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(FAngle);
    const double rayon = std::min(width(), height()) / 2.0 - 4;
    for (int i = 0; i < 12; ++i) {
        QColor c(0x40, 0x40, 0x40);
        c.setAlphaF(0.15 + 0.85 * i / 11.0);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -rayon * 0.5), QPointF(0, -rayon));
        p.rotate(30);
    }
}

// ---- TFrameRechercheLieuxDits ----

TFrameRechercheLieuxDits* TFrameRechercheLieuxDits::RechercheLieuxDits(QWidget* AOwner, const QString& ACodeInsee,
                                                                       TProcResult AProcResult,
                                                                       const QString& ANomcommune)
{
    auto* f = new TFrameRechercheLieuxDits(AOwner);
    f->Cnx = GetConnexion(TInstanceOwnership::Entities, true);
    f->FProcResult = std::move(AProcResult);
    f->CodeInsee = ACodeInsee;
    f->Text1->setText(Titre + TexteBorne(ANomcommune, 100));
    f->Montre(f->ListView1Recherche);
    f->Timer2->start();
    return f;
}

TFrameRechercheLieuxDits::TFrameRechercheLieuxDits(QWidget* AOwner)
    : TFrameRecherche(AOwner, QStringLiteral("btOk")), FJeton(std::make_shared<TJeton>(this))
{
    setObjectName(QStringLiteral("FrameRechercheLieuxDits"));
    btOk = BoutonValidation();
    Button2 = BoutonAnnulation();
    // Both buttons show "Ok": a screen reader says what each one does.
    btOk->setAccessibleName(QStringLiteral("Choisir le lieu-dit"));
    Button2->setAccessibleName(QStringLiteral("Annuler la recherche"));

    // Open and empty from the start; each post is final at once.
    TableLieuxDits = new TDbMemTable(this);
    TableLieuxDits->setObjectName(QStringLiteral("TableLieuxDits"));
    TableLieuxDits->AddFieldDef(QStringLiteral("idtoponymie"), TFieldType::ftInteger);
    TableLieuxDits->AddFieldDef(QStringLiteral("lat"), TFieldType::ftFloat);
    TableLieuxDits->AddFieldDef(QStringLiteral("lng"), TFieldType::ftFloat);
    TableLieuxDits->AddFieldDef(QStringLiteral("idnaturetopo"), TFieldType::ftInteger);
    TableLieuxDits->AddFieldDef(QStringLiteral("graphie"), TFieldType::ftString, 128);
    TableLieuxDits->AddFieldDef(QStringLiteral("naturetopo"), TFieldType::ftString, 45);
    TableLieuxDits->CreateDataSet();

    ListView1Recherche = new QLineEdit(LayoutRecherche);
    ListView1Recherche->setObjectName(QStringLiteral("ListView1Recherche"));
    ListView1Recherche->setPlaceholderText(QStringLiteral("Rechercher"));
    ListView1Recherche->setClearButtonEnabled(true);
    ListView1Recherche->setAccessibleName(QStringLiteral("Rechercher un lieu-dit"));
    Contenu()->addWidget(ListView1Recherche);

    ListView1 = new QListWidget(LayoutRecherche);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Lieux-dits"));
    ListView1->setItemDelegate(new TDelegueDetail(ListView1));
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->installEventFilter(this);
    SetResultats(ListView1);
    Contenu()->addWidget(ListView1, 1);

    AniIndicator1 = new TAniIndicator(ListView1);
    AniIndicator1->setObjectName(QStringLiteral("AniIndicator1"));

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(DelaiChargementMs);
    connect(Timer2, &QTimer::timeout, this,
            [this] { GuardUi(QStringLiteral("Timer2Timer"), [this] { Timer2Timer(); }, this); });

    connect(ListView1Recherche, &QLineEdit::textChanged, this, &TFrameRechercheLieuxDits::FiltreListe);
    connect(ListView1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* AItem) {
        if (AItem)
            VaALaLigne(AItem->data(RoleLigne).toInt());
    });
    connect(ListView1, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) {
        GuardUi(QStringLiteral("ListView1ItemClick"), [=, this] { ListView1ItemClick(AItem); }, this);
    });
    connect(btOk, &QPushButton::clicked, this,
            [this] { GuardUi(QStringLiteral("btOkClick"), [this] { btOkClick(); }, this); });
}

void TFrameRechercheLieuxDits::Timer2Timer()
{
    Timer2->stop();
    AniIndicator1->show();
    AniIndicator1->SetEnabled(true);
    TableLieuxDits->DisableControls();
    ListView1->setEnabled(false);   // frozen while loading

    // The task reads the server through the overlay's connection (kept alive
    // by the task) and hands the rows back by value; an overlay removed
    // meanwhile never sees them.
    std::weak_ptr<TJeton> jeton = FJeton;
    std::shared_ptr<TDravoConnexion> cnx = Cnx;
    const QString code = CodeInsee;
    TaskRun(QStringLiteral("Charge lieuxdits"), [jeton, cnx, code] {
        auto liste = std::make_shared<TListeArray<Tlieux_dits>>(cnx->DravoBaseService().Lieux_dits(code));
        RemetUi(std::weak_ptr<TJetonUi>(jeton), QStringLiteral("Charge lieuxdits"), [jeton, liste] {
            if (const auto j = jeton.lock())
                j->Frame->ChargeLieuxDits(*liste);
        });
    });
}

void TFrameRechercheLieuxDits::ChargeLieuxDits(const TListeArray<Tlieux_dits>& AListe)
{
    // From the last to the first, each inserted before the current row: the
    // table ends in the list's order.
    for (auto it = AListe.rbegin(); it != AListe.rend(); ++it) {
        TableLieuxDits->Insert();
        TableLieuxDits->FieldByName(QStringLiteral("idtoponymie")).SetAsInteger(it->idtoponymie);
        TableLieuxDits->FieldByName(QStringLiteral("lat")).SetAsFloat(it->lat);
        TableLieuxDits->FieldByName(QStringLiteral("lng")).SetAsFloat(it->lng);
        TableLieuxDits->FieldByName(QStringLiteral("idnaturetopo")).SetAsInteger(it->idnaturetopo);
        TableLieuxDits->FieldByName(QStringLiteral("graphie")).SetAsString(it->graphie);
        TableLieuxDits->FieldByName(QStringLiteral("naturetopo")).SetAsString(it->naturetopo);
        TableLieuxDits->Post();
    }
    AniIndicator1->SetEnabled(false);
    AniIndicator1->hide();
    TableLieuxDits->EnableControls();
    RemplitListe();
    ListView1->setEnabled(!Repondu());
}

void TFrameRechercheLieuxDits::RemplitListe()
{
    const QSignalBlocker b(ListView1);
    ListView1->clear();
    TableLieuxDits->DisableControls();
    TableLieuxDits->First();
    int premiere = -1;   // the first row that can be chosen
    for (int i = 0; !TableLieuxDits->Eof(); ++i, TableLieuxDits->Next()) {
        auto* item = new QListWidgetItem(TableLieuxDits->FieldByName(QStringLiteral("graphie")).AsString(), ListView1);
        item->setData(RoleDetail, TableLieuxDits->FieldByName(QStringLiteral("naturetopo")).AsString());
        item->setData(RoleLigne, i);
        if (!LigneAPosition())
            item->setFlags(Qt::NoItemFlags);
        else if (premiere < 0)
            premiere = i;
    }
    TableLieuxDits->First();
    TableLieuxDits->EnableControls();
    if (premiere >= 0) {
        ListView1->setCurrentRow(premiere);
        VaALaLigne(premiere);
    }
    FiltreListe(ListView1Recherche->text());
}

void TFrameRechercheLieuxDits::FiltreListe(const QString& AText)
{
    for (int i = 0; i < ListView1->count(); ++i) {
        QListWidgetItem* item = ListView1->item(i);
        item->setHidden(!AText.isEmpty() && !item->text().contains(AText, Qt::CaseInsensitive));
    }
}

void TFrameRechercheLieuxDits::VaALaLigne(int ARow)
{
    if (ARow < 0 || ARow >= TableLieuxDits->RecordCount() || TableLieuxDits->RecNo() == ARow + 1)
        return;
    TableLieuxDits->First();
    for (int i = 0; i < ARow; ++i)
        TableLieuxDits->Next();
}

bool TFrameRechercheLieuxDits::LigneAPosition() const
{
    return APosition(TableLieuxDits->FieldByName(QStringLiteral("lat")).AsFloat(),
                     TableLieuxDits->FieldByName(QStringLiteral("lng")).AsFloat());
}

void TFrameRechercheLieuxDits::Choisit()
{
    // Nothing to choose before the rows have arrived or in an empty list.
    if (Repondu() || TableLieuxDits->ControlsDisabled() || TableLieuxDits->IsEmpty() || !ListView1->currentItem()
        || ListView1->currentItem()->isHidden() || !LigneAPosition())
        return;
    Repond(TableLieuxDits->FieldByName(QStringLiteral("lat")).AsFloat(),
           TableLieuxDits->FieldByName(QStringLiteral("lng")).AsFloat(), true);
}

void TFrameRechercheLieuxDits::btOkClick() { Choisit(); }

void TFrameRechercheLieuxDits::ListView1ItemClick(QListWidgetItem* AItem)
{
    if (Repondu() || !AItem)
        return;
    VaALaLigne(AItem->data(RoleLigne).toInt());
    Choisit();
}

void TFrameRechercheLieuxDits::Button2Click() { Annule(); }

void TFrameRechercheLieuxDits::FigeChoix()
{
    ListView1->setEnabled(false);
    ListView1Recherche->setEnabled(false);
}

bool TFrameRechercheLieuxDits::eventFilter(QObject* Watched, QEvent* Event)
{
    // The indicator stays at the centre of the list.
    if (Watched == ListView1 && Event->type() == QEvent::Resize)
        AniIndicator1->move((ListView1->width() - AniIndicator1->width()) / 2,
                            (ListView1->height() - AniIndicator1->height()) / 2);
    return TFrameRecherche::eventFilter(Watched, Event);
}
