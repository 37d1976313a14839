// GenereChamps: the form description of edit controls for the fields of a
// query, put on the clipboard for the developer.
#include "Exception.h"
#include "TFieldTypeStr.h"
#include "TRqAuto.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

class TGenerateur {
public:
    TGenerateur(TRqAuto* ARequete, bool AvecDataSource, bool FMX)
        : FRequete(ARequete), FAvecDataSource(AvecDataSource), FFMX(FMX)
    {
    }

    QStringList Lignes;
    int X = 10;
    int Y = 10;
    QString DataSourceName;
    const TDbField* Champ = nullptr;

    void Ligne(const QString& AText) { Lignes.append(QString(FIndent, QLatin1Char(' ')) + AText); }
    void Brute(const QString& AText) { Lignes.append(AText); }

    void Objet(const QString& APrefix, const QString& AName, const QString& AClass)
    {
        QString name = APrefix + AName;
        name.remove(QLatin1Char('_'));
        Ligne(QStringLiteral("object ") + name + QStringLiteral(": ") + AClass);
        FIndent += 2;
    }

    // The component name of the current field: the query's name followed by
    // the field's name, as the designer names a field of a query.
    void ObjetChamp(const QString& APrefix, const QString& AClass)
    {
        Objet(APrefix, FRequete->objectName() + Champ->FieldName(), AClass);
        if (FAvecDataSource) {
            Ligne(QStringLiteral("DataLink.DataSource = ") + DataSourceName);
            Ligne(QStringLiteral("DataLink.FieldName = '") + Champ->FieldName() + QLatin1Char('\''));
        }
    }

    // An editor at the current place, labelled inside it on FireMonkey forms.
    void ChampSimple(const QString& APrefix, const QString& AClass)
    {
        ObjetChamp(APrefix, AClass);
        Left(X);
        Top(Y);
        if (FFMX)
            Label();
        Fin();
    }

    void Fin()
    {
        FIndent -= 2;
        Ligne(QStringLiteral("end"));
    }

    void Left(int AValue)
    {
        Ligne((FFMX ? QStringLiteral("  Position.X = ") : QStringLiteral("  Left =")) + QString::number(AValue));
    }

    void Top(int AValue)
    {
        Ligne((FFMX ? QStringLiteral("  Position.Y = ") : QStringLiteral("  Top =")) + QString::number(AValue));
    }

    void Caption(const QString& AText)
    {
        Ligne((FFMX ? QStringLiteral("  Text = '") : QStringLiteral("  Caption = '")) + AText + QLatin1Char('\''));
    }

    QString TitreChamp() const
    {
        try {
            return QStringLiteral("lbl") + Champ->FieldName() + QLatin1Char(' ') + FieldTypeName(Champ->DataType());
        } catch (...) {
            return QStringLiteral("lbl") + Champ->FieldName() + QLatin1Char('?');
        }
    }

    void Label()
    {
        Objet(QStringLiteral("Label"), Champ->FieldName(), QStringLiteral("TLabel"));
        if (FFMX) {
            Left(0);
            Top(-24);
            Ligne(QStringLiteral("locked = True"));
        } else {
            Left(X);
            Top(Y);
        }
        Caption(TitreChamp());
        Brute(QStringLiteral("  AutoSize = true"));
        Fin();
    }

private:
    TRqAuto* FRequete;
    bool FAvecDataSource;
    bool FFMX;
    int FIndent = 0;
};

} // namespace

QStringList TRqAuto::GenereChampsLignes(bool AvecDataSource, bool ComposantLabel, bool FMX)
{
    Open();
    TGenerateur g(this, AvecDataSource, FMX);
    if (AvecDataSource) {
        g.DataSourceName = QStringLiteral("ds") + objectName();
        g.DataSourceName.remove(QLatin1Char('_'));
        g.Objet(QStringLiteral("ds"), objectName(), QStringLiteral("TDataSource"));
        g.Brute(QStringLiteral("DataSet = ") + objectName());
        g.Brute(QStringLiteral("Left = 417"));
        g.Brute(QStringLiteral("Top = 72"));
        g.Fin();
    }
    qsizetype tailleLigne = -1;
    if (FMX) {
        g.Objet(QStringLiteral("layout"), objectName(), QStringLiteral("tlayout"));
        g.Ligne(QStringLiteral("Size.Width = 305.000000000000000000"));
        g.Ligne(QStringLiteral("Size.height = 305.000000000000000000"));
        tailleLigne = g.Lignes.size() - 1;
    }
    for (int i = 0; i < FieldCount(); ++i) {
        g.Champ = &Fields(i);
        const TFieldType type = g.Champ->DataType();
        if (!FMX && type != TFieldType::ftBoolean)
            g.Label();
        if (ComposantLabel) {
            g.Objet(QStringLiteral("LabelFld"), g.Champ->FieldName(), QStringLiteral("TLabel"));
            g.Left(g.X + 160);
            g.Top(g.Y);
            g.Caption(g.TitreChamp());
            g.Fin();
        } else {
            g.Y += 26;
            switch (type) {
            case TFieldType::ftString:
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
            case TFieldType::ftWideString:
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftWord:
            case TFieldType::ftLongWord:
            case TFieldType::ftShortint:
            case TFieldType::ftByte:
                g.ObjetChamp(QStringLiteral("Edit"), QStringLiteral("TEdit"));
                g.Left(g.X);
                g.Top(g.Y);
                g.Brute(QStringLiteral("  Text = ''"));
                if (FMX)
                    g.Label();
                g.Fin();
                break;
            case TFieldType::ftBoolean:
                g.ObjetChamp(QStringLiteral("cb"), QStringLiteral("TCheckBox"));
                g.Left(g.X);
                g.Top(g.Y);
                g.Brute(QStringLiteral("  Height = 21"));
                g.Caption(g.Champ->FieldName());
                g.Fin();
                break;
            case TFieldType::ftDate:
                g.ChampSimple(QStringLiteral("Edit"), FMX ? QStringLiteral("TDateEdit") : QStringLiteral("TDatePicker"));
                break;
            case TFieldType::ftTime:
                g.ChampSimple(QStringLiteral("Edit"), QStringLiteral("TTimePicker"));
                break;
            case TFieldType::ftDateTime:
                if (FMX) {
                    g.ObjetChamp(QStringLiteral("Edit"), QStringLiteral("TDateEdit"));
                    g.Left(g.X);
                    g.Top(g.Y);
                    g.Label();
                    g.ObjetChamp(QStringLiteral("TimeEdit"), QStringLiteral("TTimeEdit"));
                    g.Ligne(QStringLiteral("locked = True"));
                    g.Left(110);
                    g.Top(0);
                    g.Fin();
                    g.Fin();
                } else {
                    g.ObjetChamp(QStringLiteral("Edit"), QStringLiteral("TDateTimePicker"));
                    g.Left(g.X);
                    g.Top(g.Y);
                    g.Fin();
                }
                break;
            case TFieldType::ftMemo:
                g.ChampSimple(QStringLiteral("Memo"), QStringLiteral("TMemo"));
                break;
            default:
                break;
            }
        }
        g.Y += 21;
    }
    if (FMX) {
        g.Lignes[tailleLigne] = QStringLiteral("Size.Height =") + QString::number(g.Y);
        g.Fin();
    }
    return g.Lignes;
}

void TRqAuto::GenereChamps(bool AvecDataSource, bool ComposantLabel, bool FMX)
{
    const QStringList lignes = GenereChampsLignes(AvecDataSource, ComposantLabel, FMX);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw Exception(QStringLiteral("GenereChamps : presse-papiers indisponible"));
    clipboard->setText(lignes.join(QLatin1Char('\n')));
}
