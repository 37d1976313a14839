#include "TRqAuto.h"

#include "Exception.h"
#include "RqTextFunctions.h"
#include "TRqManager.h"
#include "TRqManagerBase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

const QString KIfdef = QStringLiteral("ifdef");
const QString KElseif = QStringLiteral("elseif");
const QString KEndif = QStringLiteral("endif");

bool IsDigitOrLowerLetter(QChar C)
{
    const char16_t u = C.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z');
}

} // namespace

TRqAuto::TRqAuto(QObject* AOwner)
    : TDbQuery(AOwner), FParametresSpeciaux(this), FParametresDefine(this), FVersion(RqVersion)
{
}

TRqAuto::~TRqAuto()
{
    try {
        if (FOnDestroy)
            FOnDestroy(this);
    } catch (...) {
    }
    try {
        if (FRequeteManager)
            FRequeteManager->DeclareRequete(this, false);
    } catch (...) {
    }
}

TRqManager* TRqAuto::RequeteManager() const { return FRequeteManager.data(); }

void TRqAuto::SetRqManager(TRqManager* AValue)
{
    if (FRequeteManager)
        FRequeteManager->DeclareRequete(this, false);
    FRequeteManager = AValue;
    if (AValue) {
        AValue->DeclareRequete(this, true);
        if (!Connection())
            SetConnection(AValue->Connection());
    }
}

void TRqAuto::SetRequeteID(const QString& AValue)
{
    if (AValue == FRequeteID)
        return;
    if (FRequeteManager)
        FRequeteManager->DeclareRequete(this, false);
    FRequeteID = AValue.toLower();
    if (!FRequeteID.isEmpty() && FRequeteManager)
        FRequeteManager->DeclareRequete(this, true);
}

void TRqAuto::SetMettreAjour(bool AValue)
{
    FMettreAjour = false;
    if (!AValue)
        return;
    try {
        if (FRequeteManager)
            FRequeteManager->SetMettreAjour(true);
    } catch (...) {
    }
}

void TRqAuto::Loaded()
{
    if (!FRequeteID.isEmpty() && FRequeteManager)
        FRequeteManager->DeclareRequete(this, true);
}

void TRqAuto::PrepareSql() { DoBeforeOpen(); }

void TRqAuto::DoBeforeOpen()
{
    const QString rendered = RemplaceParams();
    if (rendered != SQL())
        SetSQL(rendered);
    if (FExplain)
        SetSQL(QStringLiteral("Explain ") + SQL());
    TDbQuery::DoBeforeOpen();
}

void TRqAuto::DoBeforeExecute()
{
    SetSQL(RemplaceParams());
    if (FExplain)
        SetSQL(QStringLiteral("Explain ") + SQL());
    TDbQuery::DoBeforeExecute();
}

// ---------------------------------------------------------------------------
// Rendering

void TRqAuto::AppliqueParametresExecution()
{
    const TDbParam* param = FindParam(QStringLiteral("ParametresSpeciaux"));
    if (!param || param->IsNull())
        return;
    const QString entries = param->AsString();
    if (entries.isEmpty())
        return;
    for (const QString& entry : entries.split(QLatin1Char('|'))) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (TRqAutoParam* own = FParametresSpeciaux.FindParam(entry.left(eq)))
            own->SetValue(entry.mid(eq + 1));
    }
}

namespace {

// Whether the (name, value) pairs of ASnapshot are those of the collection,
// in order.
template <class TCollection, class TValue, class TGetValue>
bool MemesElements(const std::vector<std::pair<QString, TValue>>& ASnapshot, const TCollection* ACollection,
                   TGetValue AGetValue)
{
    const int count = ACollection ? ACollection->Count() : 0;
    if (size_t(count) != ASnapshot.size())
        return false;
    for (int i = 0; i < count; ++i) {
        const auto& item = (*ACollection)[i];
        if (ASnapshot[size_t(i)].first != item.Name() || ASnapshot[size_t(i)].second != AGetValue(item))
            return false;
    }
    return true;
}

template <class TCollection, class TValue, class TGetValue>
void Memorise(std::vector<std::pair<QString, TValue>>& ASnapshot, const TCollection* ACollection,
              TGetValue AGetValue)
{
    ASnapshot.clear();
    const int count = ACollection ? ACollection->Count() : 0;
    ASnapshot.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        ASnapshot.emplace_back((*ACollection)[i].Name(), AGetValue((*ACollection)[i]));
}

const auto ValeurParam = [](const TRqAutoParam& AParam) -> const QString& { return AParam.Value(); };
const auto ValeurDefine = [](const TRqAutoDefine& ADefine) { return ADefine.Value(); };

} // namespace

bool TRqAuto::RenduAJour(const TRqAutoParams* APartages) const
{
    return FRendu.Valide && FRendu.RequeteID == FRequeteID && FRendu.RequeteDeBase == FRequeteDeBase &&
           MemesElements(FRendu.Defines, &FParametresDefine, ValeurDefine) &&
           MemesElements(FRendu.Propres, &FParametresSpeciaux, ValeurParam) &&
           MemesElements(FRendu.Partages, APartages, ValeurParam);
}

void TRqAuto::RemplaceParams(QString& AResult)
{
    AppliqueParametresExecution();
    TRqManager* manager = RequeteManager();
    const TRqAutoParams* partages = manager ? &manager->ParametresSpeciaux() : nullptr;
    if (RenduAJour(partages)) {
        AResult = FRendu.Resultat;
        return;
    }

    QString sql;
    RemplaceDefines(FRequeteDeBase, sql);
    if (partages)
        for (int i = partages->Count() - 1; i >= 0; --i)
            RemplaceParam(sql, (*partages)[i].Name(), sql, (*partages)[i].Value());
    for (int i = FParametresSpeciaux.Count() - 1; i >= 0; --i)
        RemplaceParam(sql, FParametresSpeciaux[i].Name(), sql, FParametresSpeciaux[i].Value());
    RemplaceParametresInternes(sql, sql);

    FRendu.Valide = false;   // stays so when a copy below raises
    FRendu.Resultat = QStringLiteral("/* ") + FRequeteID + QStringLiteral("*/\r\n") + sql;
    FRendu.RequeteID = FRequeteID;
    FRendu.RequeteDeBase = FRequeteDeBase;
    Memorise(FRendu.Defines, &FParametresDefine, ValeurDefine);
    Memorise(FRendu.Propres, &FParametresSpeciaux, ValeurParam);
    Memorise(FRendu.Partages, partages, ValeurParam);
    FRendu.Valide = true;
    AResult = FRendu.Resultat;
}

QString TRqAuto::RemplaceParams()
{
    QString result;
    RemplaceParams(result);
    return result;
}

void TRqAuto::RemplaceDefines(const QString& ASql, QString& AResult) const
{
    const std::unique_ptr<TDefinesInfos> infos = ChercheDefines(ASql);
    for (int i = 0; i < FParametresDefine.Count(); ++i)
        if (TDefinesInfo* info = infos->DefinesParNom(FParametresDefine[i].Name()))
            info->Valeur = FParametresDefine[i].Value();
    QString text(ASql);
    for (const auto& info : *infos)
        RemplaceDefine(text, info->Name, text, info->Valeur);
    AResult = text;
}

void TRqAuto::RemplaceDefine(const QString& AText, const QString& DefineName, QString& AResult, bool Valeur)
{
    QString text(AText);
    // Every pass removes at least the keyword "ifdef", so this ends.
    for (;;) {
        const std::unique_ptr<TDefinesInfos> infos = ChercheDefines(text);
        const TDefinesInfo* info = infos->DefinesParNom(DefineName);
        if (!info)
            break;
        const qsizetype start = info->IfPos - 1;
        const qsizetype head = KIfdef.size() + 1 + info->Name.size();
        text.remove(start, head);
        const qsizetype elseifPos = info->ElseIfPos > 0 ? info->ElseIfPos - 1 - head : -1;
        const qsizetype endifPos = info->EndifPos > 0 ? info->EndifPos - 1 - head : -1;
        if (Valeur) {
            if (elseifPos >= 0)
                text.remove(elseifPos, endifPos + KEndif.size() - elseifPos);
            else if (endifPos >= 0)
                text.remove(endifPos, KEndif.size());
        } else {
            if (elseifPos >= 0) {
                const qsizetype removed = elseifPos + KElseif.size() - start;
                text.remove(start, removed);
                text.remove(endifPos - removed, KEndif.size());
            } else if (endifPos >= 0) {
                text.remove(start, endifPos + KEndif.size() - start);
            }
        }
    }
    AResult = text;
}

void TRqAuto::RemplaceParam(const QString& AText, const QString& AName, QString& AResult, QString Valeur)
{
    QString text(AText);
    QString lower = LowerSameLength(text);
    const QString marker = QStringLiteral("%#") + LowerSameLength(AName);
    qsizetype p = lower.indexOf(marker);
    while (p >= 0) {
        const qsizetype after = p + marker.size();
        if (after < lower.size() && IsDigitOrLowerLetter(lower.at(after))) {
            // A longer name: not this parameter.
            p = lower.indexOf(marker, after - 1);
            continue;
        }
        text.remove(p, marker.size());
        lower.remove(p, marker.size());
        if (CommenceParDefaut(lower.mid(p))) {
            const QString content = ExtraitEntreParentheses(text.mid(p));
            text.remove(p, content.size() + 2);
            lower.remove(p, content.size() + 2);
            if (Valeur.isEmpty())
                Valeur = content;
        }
        text.insert(p, Valeur);
        lower.insert(p, LowerSameLength(Valeur));
        // The inserted value is not searched again, even when it holds the marker.
        p = lower.indexOf(marker, p + Valeur.size());
    }
    AResult = text;
}

// ---------------------------------------------------------------------------
// Preprocessing steps

std::unique_ptr<TDefinesInfos> TRqAuto::ChercheDefines(const QString& AText)
{
    auto infos = std::make_unique<TDefinesInfos>();
    const QString lower = LowerSameLength(AText);
    // Where each block's name ends: its "elseif" and "endif" come after it.
    std::vector<qsizetype> nameEnds;
    for (qsizetype p = lower.indexOf(KIfdef); p >= 0;) {
        const qsizetype nameStart = p + KIfdef.size() + 1;
        const QString name = ReadDefineName(lower, nameStart);
        infos->Add(name, int(p + 1), false);
        nameEnds.push_back(std::min(nameStart + name.size(), lower.size()));
        p = lower.indexOf(KIfdef, nameStart + name.size());
    }
    for (qsizetype p = lower.indexOf(KEndif); p >= 0; p = lower.indexOf(KEndif, p + KEndif.size())) {
        for (int i = infos->Count() - 1; i >= 0; --i) {
            TDefinesInfo& info = (*infos)[i];
            if (info.EndifPos == 0 && nameEnds[size_t(i)] <= p) {
                info.EndifPos = int(p + 1);
                break;
            }
        }
    }
    for (qsizetype p = lower.indexOf(KElseif); p >= 0; p = lower.indexOf(KElseif, p + KElseif.size())) {
        for (int i = infos->Count() - 1; i >= 0; --i) {
            TDefinesInfo& info = (*infos)[i];
            if (info.ElseIfPos == 0 && nameEnds[size_t(i)] <= p && info.EndifPos > p + 1) {
                info.ElseIfPos = int(p + 1);
                break;
            }
        }
    }
    return infos;
}

void TRqAuto::ChargementDefines(const QString& AText)
{
    const std::unique_ptr<TDefinesInfos> infos = ChercheDefines(AText);
    int i = 0;
    while (i < FParametresDefine.Count()) {
        if (const TDefinesInfo* info = infos->DefinesParNom(FParametresDefine[i].Name())) {
            infos->Remove(info);
            ++i;
        } else {
            FParametresDefine.Remove(i);
        }
    }
    for (const auto& info : *infos)
        if (!FParametresDefine.FindDefine(info->Name)) {
            TRqAutoDefine& define = FParametresDefine.Add();
            define.SetName(info->Name);
        }
}

void TRqAuto::ChargementParametres(const QString& AText)
{
    QString copy = LowerSameLength(AText);
    QStringList recorded;
    TRqManager* manager = RequeteManager();
    for (qsizetype p = copy.indexOf(u"%#"); p >= 0; p = copy.indexOf(u"%#", p)) {
        copy.remove(p, 2);
        const QString name = ReadSpecialName(copy, p);
        copy.remove(p, name.size());
        if (CommenceParParenthese(copy.mid(p))) {
            const QString defaut = ExtraitEntreParentheses(copy.mid(p));
            if (name.startsWith(u'@') && manager) {
                try {
                    if (TRqAutoParam* shared = manager->ParametresSpeciaux().FindParam(name))
                        shared->SetDefaultValue(defaut);
                } catch (...) {
                }
            } else {
                FParametresSpeciauxDefaut.append(name + QLatin1Char('=') + defaut);
                if (TRqAutoParam* own = FParametresSpeciaux.FindParam(name))
                    own->SetDefaultValue(defaut);
            }
            copy.remove(p, defaut.size() + 2);
        }
        if (!recorded.contains(name))
            recorded.append(name);
    }

    int i = 0;
    while (i < FParametresSpeciaux.Count()) {
        const TRqAutoParam& param = FParametresSpeciaux[i];
        if (!recorded.contains(param.Name())) {
            FParametresSpeciaux.Remove(i);
            continue;
        }
        if (!param.Fixe())
            recorded.removeAll(param.Name());
        ++i;
    }

    for (const QString& name : recorded) {
        if (name.startsWith(u'@')) {
            if (manager && !manager->ParametresSpeciaux().FindParam(name))
                manager->ParametresSpeciaux().Add().SetName(name);
        } else {
            FParametresSpeciaux.Add().SetName(name);
        }
    }
}

// ---------------------------------------------------------------------------
// Developer tools and stored form

void TRqAuto::TesteParametres() const
{
    QString names;
    bool first = true;
    for (int i = 0; i < ParamCount(); ++i) {
        const TDbParam& param = Params()[i];
        if (!param.IsNull())
            continue;
        names += (first ? QStringLiteral(" ") : QStringLiteral(", ")) + param.Name();
        first = false;
    }
    if (!first)
        throw Exception(QStringLiteral("Le ou les parametres: ") + names + QStringLiteral(" de la requete ") +
                        FRequeteID + QStringLiteral(" ne sont pas initialisés !"));
}

QByteArray TRqAuto::SaveCollections() const
{
    QJsonObject o;
    o.insert(QStringLiteral("ParamSpeciaux"), FParametresSpeciaux.SaveToJson());
    o.insert(QStringLiteral("Defines"), FParametresDefine.SaveToJson());
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

void TRqAuto::LoadCollections(const QByteArray& AJson)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(AJson, &error);
    if (error.error != QJsonParseError::NoError)
        throw EConvertError(QStringLiteral("Collections de la requête %1 illisibles : %2 (position %3)")
                                .arg(FRequeteID, error.errorString(), QString::number(error.offset)));
    if (!document.isObject())
        throw EConvertError(QStringLiteral("Collections de la requête %1 : un objet JSON est attendu").arg(FRequeteID));
    const QJsonObject o = document.object();
    const QJsonValue params = o.value(QStringLiteral("ParamSpeciaux"));
    const QJsonValue defines = o.value(QStringLiteral("Defines"));
    if (!(params.isArray() || params.isUndefined()) || !(defines.isArray() || defines.isUndefined()))
        throw EConvertError(
            QStringLiteral("Collections de la requête %1 : \"ParamSpeciaux\" et \"Defines\" doivent être des tableaux")
                .arg(FRequeteID));
    // Check both before replacing either.
    TRqAutoParams newParams(nullptr);
    TRqAutoDefines newDefines(nullptr);
    newParams.LoadFromJson(params.toArray());
    newDefines.LoadFromJson(defines.toArray());
    FParametresSpeciaux.LoadFromJson(params.toArray());
    FParametresDefine.LoadFromJson(defines.toArray());
}
