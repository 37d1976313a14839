#include "TRqManager.h"

#include "Exception.h"
#include "RqTextFunctions.h"
#include "TDbConnection.h"
#include "TListeDeRequetes.h"
#include "TRqAuto.h"
#include "TRqProvider.h"
#include "TZandrelLogger.h"

#include <algorithm>
#include <vector>

std::atomic<bool> InMajRequete{false};

namespace {

const QString KRefInline = QStringLiteral("%#ref_");
const QString KRefTexte = QStringLiteral("%$ref_");
const QString KOrderBy = QStringLiteral("%#orderby");

// Sets InMajRequete for a scope, clearing it also when the scope raises.
class TInMajRequete {
public:
    TInMajRequete() { InMajRequete = true; }
    ~TInMajRequete() { InMajRequete = false; }
};

} // namespace

TRqManager::TRqManager(QObject* AOwner) : TRqManagerBase(AOwner), FParametresSpeciaux(this) {}

TRqManager::~TRqManager()
{
    if (FProvider) {
        // Leave every registration, so that the provider never calls a
        // destroyed manager.
        try {
            while (std::find(FProvider->Managers().begin(), FProvider->Managers().end(), this) !=
                   FProvider->Managers().end())
                FProvider->UnRegisterManager(this);
        } catch (...) {
        }
    }
    for (auto& entry : FListeRequeteAuto)
        InformeDestruction(entry.second.get());
    FListeRequeteAuto.clear();
}

TDbConnection* TRqManager::Connection() const { return FConnection.data(); }

void TRqManager::SetConnection(TDbConnection* AValue)
{
    FConnection = AValue;
    if (FActive)
        Connect();
}

void TRqManager::SetActive(bool AValue)
{
    FActive = AValue;
    if (AValue && FConnection)
        Connect();
}

void TRqManager::SetMettreAjour(bool AValue)
{
    FMettreAjour = false;
    if (AValue)
        Connect();
}

void TRqManager::SetProvider(TRqProvider* AValue)
{
    if (FProvider) {
        try {
            FProvider->UnRegisterManager(this);
        } catch (...) {
        }
    }
    FProvider = AValue;
    if (FProvider)
        FProvider->RegisterManager(this);
}

TListeDeRequetes* TRqManager::Requetes(const QString& AId) const
{
    auto it = FListeRequeteAuto.find(AId);
    return it == FListeRequeteAuto.end() ? nullptr : it->second.get();
}

void TRqManager::OnProviderDestroy()
{
    // The provider is going away and forgets its managers itself.
    FProvider = nullptr;
}

void TRqManager::OnProviderMaj() { SetMettreAjour(true); }

void TRqManager::EnterProtection() { FProtection.lock(); }

void TRqManager::LeaveProtection() { FProtection.unlock(); }

bool TRqManager::Connect()
{
    // The registry and the provider's texts change under this lock
    // (DeclareRequete, MajRequete): refresh and walk them under it too.
    TProtection protection(this);
    bool result = false;
    if (!FConnection || !FProvider)
        return result;
    try {
        if (!FConnection->Connected())
            FConnection->Open();
        if (FConnection->Connected()) {
            FProvider->Rafraichir();
            FDateMaj = QDateTime::currentDateTime();
            result = true;
        }
        // Ids first: a preprocessing may add or remove registry entries.
        std::vector<QString> ids;
        for (const auto& entry : FListeRequeteAuto)
            ids.push_back(entry.first);
        for (const QString& id : ids)
            if (TListeDeRequetes* liste = Requetes(id))
                MajRequete(liste, false);
    } catch (...) {
    }
    return result;
}

void TRqManager::DeclareRequete(TRqAuto* ARequete, bool Ajout)
{
    TProtection protection(this);
    if (!ARequete)
        return;
    const QString id = ARequete->RequeteID();
    if (id.isEmpty())
        return;
    if (Ajout) {
        if (!Requetes(id))
            FListeRequeteAuto.emplace(id, std::make_unique<TListeDeRequetes>());
        MajRequete(ARequete, true);
        auto it = FListeRequeteAuto.find(id);
        if (it == FListeRequeteAuto.end())
            it = FListeRequeteAuto.emplace(id, std::make_unique<TListeDeRequetes>()).first;
        it->second->Add(ARequete);
    } else {
        auto it = FListeRequeteAuto.find(id);
        if (it != FListeRequeteAuto.end()) {
            it->second->Remove(ARequete);
            if (it->second->Count() == 0)
                FListeRequeteAuto.erase(it);
        }
    }
}

bool TRqManager::MajSql(TRqAuto* ARequete, QString& ASql)
{
    if (InMajRequete)
        return false;
    const QString id = ARequete ? ARequete->RequeteID() : QString();
    try {
        if (!FProvider) {
            ZandrelLog()->SendWarning(QStringLiteral("MajSql ") + objectName() + QLatin1Char(' ') + id +
                                          QStringLiteral(" Provider = Nil"),
                                      logReduit);
            return false;
        }
        if (FProvider->GetRequete(id, ASql))
            return true;
        bool found = false;
        {
            TInMajRequete flag;
            if (!FProvider->UseBdd()) {
                FProvider->Rafraichir();
                found = FProvider->GetRequete(id, ASql);
            } else if (Connect() && FProvider) {
                found = FProvider->GetRequete(id, ASql);
            }
        }
        return found;
    } catch (const std::exception& E) {
        ZandrelLog()->SendException(QStringLiteral("MajSql ") + objectName() + QLatin1Char(' ') + id, E);
    } catch (...) {
        ZandrelLog()->SendException(QStringLiteral("MajSql ") + objectName() + QLatin1Char(' ') + id,
                                    Exception(QStringLiteral("erreur inconnue")));
    }
    return false;
}

void TRqManager::MajRequete(TRqAuto* ARequete, bool Force)
{
    Q_UNUSED(Force);
    if (!ARequete)
        return;
    TProtection protection(this);
    try {
        DoMajRequete(ARequete);
    } catch (const std::exception& E) {
        ZandrelLog()->SendException(QStringLiteral("MajRequete ") + ARequete->RequeteID(), E);
    } catch (...) {
        ZandrelLog()->SendException(QStringLiteral("MajRequete ") + ARequete->RequeteID(),
                                    Exception(QStringLiteral("erreur inconnue")));
    }
}

void TRqManager::MajRequete(TListeDeRequetes* AListe, bool Force)
{
    if (!AListe)
        return;
    TProtection protection(this);
    // A copy: the walk must survive a query leaving the list meanwhile.
    const std::vector<TRqAuto*> requetes = AListe->Items();
    for (TRqAuto* requete : requetes)
        if (AListe->IndexOf(requete) >= 0)
            MajRequete(requete, Force);
}

void TRqManager::DoMajRequete(TRqAuto* ARequete)
{
    QString sql;
    if (!MajSql(ARequete, sql))
        return;
    const bool wasOpen = ARequete->Active();
    ARequete->Close();

    QString doc;
    ExtraitDoc(sql, doc);
    ARequete->SetRequeteDoc(doc);

    QString obj;
    EnleveObj(sql, obj, sql);
    ARequete->SetOBJ(obj);

    QStringList sets;
    EnleveSET(sql, sets, sql);
    for (const QString& content : sets) {
        try {
            const QStringList parts = content.split(QLatin1Char('='));
            TRqAutoParam* param = FParametresSpeciaux.FindParam(parts.at(0));
            if (!param) {
                param = &FParametresSpeciaux.Add();
                param->SetName(parts.at(0));
            }
            if (parts.size() < 2)
                continue;   // no value to fix
            param->SetValue(parts.at(1));
            param->SetDefaultValue(parts.at(1));
            param->SetFixe(true);
        } catch (...) {
        }
    }

    const QStringList enCours{ARequete->RequeteID()};
    TraiteReferences(KRefInline, sql, sql, true, enCours);
    TraiteReferences(KRefTexte, sql, sql, false, enCours);
    RemplaceParametresInternes(sql, sql);
    TraiteOrderBy(sql, sql);

    ARequete->ChargementDefines(sql);
    ARequete->ChargementParametres(sql);
    ARequete->SetRequeteDeBase(sql);
    ARequete->SetSQL(sql);

    TDbParams& params = ARequete->Params();
    for (int i = 0; i < params.Count(); ++i) {
        try {
            TDbParam& param = params[i];
            if (param.DataType() != TFieldType::ftUnknown)
                continue;
            const qsizetype underscore = param.Name().indexOf(QLatin1Char('_'));
            if (underscore <= 0)
                continue;
            const QString prefix = param.Name().left(underscore).toLower();
            if (prefix == u"i")
                param.SetDataType(TFieldType::ftInteger);
            else if (prefix == u"s")
                param.SetDataType(TFieldType::ftString);
            else if (prefix == u"b")
                param.SetDataType(TFieldType::ftBoolean);
            else if (prefix == u"dt")
                param.SetDataType(TFieldType::ftDateTime);
            else if (prefix == u"f")
                param.SetDataType(TFieldType::ftFloat);
        } catch (...) {
        }
    }

    if (wasOpen)
        ARequete->Open();
}

std::unique_ptr<TRqAuto> TRqManager::CreateRequete(const QString& IdRequete)
{
    auto requete = std::make_unique<TRqAuto>();
    requete->SetRqManager(this);
    requete->SetRequeteID(IdRequete);
    return requete;
}

void TRqManager::InformeDestruction(TListeDeRequetes* AListe)
{
    if (!AListe)
        return;
    for (TRqAuto* requete : AListe->Items())
        requete->FRequeteManager = nullptr;   // forgets the manager without leaving it
}

// ---------------------------------------------------------------------------
// Directive passes

void TRqManager::ExtraitDoc(const QString& AText, QString& ADoc)
{
    QString ignored;
    EnleveDoc(AText, ADoc, ignored);
}

void TRqManager::EnleveDoc(const QString& AText, QString& ADoc, QString& AResult)
{
    static const QString marker = QStringLiteral("/*DOC");
    QString result(AText);
    QString doc;
    // Every pass removes at least the five characters of the marker.
    for (qsizetype p = UpperSameLength(result).indexOf(marker); p >= 0;
         p = UpperSameLength(result).indexOf(marker)) {
        const qsizetype end = result.indexOf(u"*/", p + marker.size());
        if (end >= 0) {
            if (doc.isEmpty())
                doc = TrimBlanks(result.mid(p + marker.size(), end - p - marker.size()));
            result.remove(p, end + 2 - p);
        } else {
            if (doc.isEmpty())
                doc = marker;
            result.remove(p, marker.size());
        }
    }
    ADoc = doc;
    AResult = result;
}

void TRqManager::EnleveDoc(const QString& AText, QString& AResult)
{
    QString doc;
    EnleveDoc(AText, doc, AResult);
}

void TRqManager::EnleveObj(const QString& AText, QString& AObj, QString& AResult)
{
    static const QString marker = QStringLiteral("[OBJ");
    QString result(AText);
    QString obj;
    for (qsizetype p = UpperSameLength(result).indexOf(marker); p >= 0;
         p = UpperSameLength(result).indexOf(marker)) {
        const qsizetype end = result.indexOf(u']', p + marker.size());
        if (end >= 0) {
            obj = TrimBlanks(result.mid(p + marker.size(), end - p - marker.size()));
            result.remove(p, end + 1 - p);
        } else {
            // A directive without "]" names nothing.
            obj.clear();
            result.remove(p, marker.size());
        }
    }
    AObj = obj;
    AResult = result;
}

void TRqManager::EnleveObj(const QString& AText, QString& AResult)
{
    QString obj;
    EnleveObj(AText, obj, AResult);
}

void TRqManager::EnleveSET(const QString& AText, QStringList& AListe, QString& AResult)
{
    static const QString marker = QStringLiteral("[SET");
    QString result(AText);
    qsizetype from = 0;
    // The search goes on after each inserted comment, whose content may hold
    // the marker itself.
    for (qsizetype p = result.indexOf(marker, from, Qt::CaseInsensitive); p >= 0;
         p = result.indexOf(marker, from, Qt::CaseInsensitive)) {
        const qsizetype end = result.indexOf(u']', p + marker.size());
        if (end >= 0) {
            const QString content = TrimBlanks(result.mid(p + marker.size(), end - p - marker.size()));
            AListe.append(content);
            result.remove(p, end + 1 - p);
            const QString comment = QStringLiteral("/* ") + content + QStringLiteral(" */");
            result.insert(p, comment);
            from = p + comment.size();
        } else {
            result.remove(p, marker.size());
            from = p;
        }
    }
    AResult = result;
}

void TRqManager::EnleveSET(const QString& AText, QString& AResult)
{
    QStringList ignored;
    EnleveSET(AText, ignored, AResult);
}

QString TRqManager::TexteReference(const QString& AId, const QString& AText, const QStringList& AEnCours)
{
    QString text;
    EnleveDoc(AText, text);
    EnleveObj(text, text);
    EnleveSET(text, text);
    QStringList enCours(AEnCours);
    enCours.append(AId);
    TraiteReferences(KRefInline, text, text, true, enCours);
    TraiteReferences(KRefTexte, text, text, false, enCours);
    RemplaceParametresInternes(text, text);
    return text;
}

void TRqManager::TraiteReferences(const QString& APrefix, const QString& AText, QString& AResult, bool AjouteAs,
                                  const QStringList& AEnCours)
{
    QString result(AText);
    if (APrefix.isEmpty()) {
        AResult = result;
        return;
    }
    // Each pass consumes one reference of the text; the inserted text is
    // already expanded and is not searched again, so the walk always ends.
    for (qsizetype p = result.indexOf(APrefix); p >= 0; ) {
        const qsizetype close = result.indexOf(u'%', p + APrefix.size());
        const bool closed = close >= 0;
        const qsizetype tokenEnd = closed ? close + 1 : result.size();
        const QString id = result.mid(p + APrefix.size(), (closed ? close : result.size()) - p - APrefix.size());
        result.remove(p, tokenEnd - p);

        QString replacement;
        QString text;
        if (closed && !AEnCours.contains(id) && FProvider && FProvider->GetRequete(id, text)) {
            text = TexteReference(id, text, AEnCours);
            replacement = AjouteAs ? QStringLiteral("(") + text + QStringLiteral(") as ") + id : text;
        } else {
            replacement = id + QStringLiteral(" inconnue");
            FReferencesManquantes.append(id);
        }
        result.insert(p, replacement);
        p = result.indexOf(APrefix, p + replacement.size());
    }
    AResult = result;
}

int TRqManager::LongueurParentheses(const QString& AText, qsizetype AStart)
{
    if (AStart < 0 || AStart >= AText.size() || AText.at(AStart) != u'(')
        return 0;
    int depth = 0;
    for (qsizetype i = AStart; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0)
                return int(i - AStart + 1);
        }
    }
    return int(AText.size() - AStart);
}

void TRqManager::TraiteOrderBy(const QString& AText, QString& AResult)
{
    // Occurrences with their groups, left to right; the next one is sought
    // after the group, so that no two ranges overlap.
    std::vector<std::pair<qsizetype, qsizetype>> found;
    for (qsizetype p = AText.indexOf(KOrderBy); p >= 0;) {
        const qsizetype length = KOrderBy.size() + LongueurParentheses(AText, p + KOrderBy.size());
        found.emplace_back(p, length);
        p = AText.indexOf(KOrderBy, p + length);
    }
    QString result(AText);
    if (found.size() > 1)
        for (qsizetype i = qsizetype(found.size()) - 2; i >= 0; --i)
            result.remove(found[size_t(i)].first, found[size_t(i)].second);
    AResult = result;
}
