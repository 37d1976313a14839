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

// Whether the text at APos holds a default the rendering takes: "(", at
// least one character other than ")", then a ")".
bool StartsWithDefault(const QString& AText, qsizetype APos)
{
    return APos + 1 < AText.size() && AText.at(APos) == u'(' && AText.at(APos + 1) != u')' &&
           AText.indexOf(u')', APos + 2) >= 0;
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

void TRqAuto::RemplaceParams(QString& AResult)
{
    QString sql;
    RemplaceDefines(FRequeteDeBase, sql);

    if (TDbParam* param = FindParam(QStringLiteral("ParametresSpeciaux")); param && !param->IsNull()) {
        const QString entries = param->AsString();
        if (!entries.isEmpty())
            for (const QString& entry : entries.split(QLatin1Char('|'))) {
                const qsizetype eq = entry.indexOf(QLatin1Char('='));
                if (eq < 0)
                    continue;
                if (TRqAutoParam* own = FParametresSpeciaux.FindParam(entry.left(eq)))
                    own->SetValue(entry.mid(eq + 1));
            }
    }

    if (TRqManager* manager = RequeteManager()) {
        TRqAutoParams& shared = manager->ParametresSpeciaux();
        for (int i = shared.Count() - 1; i >= 0; --i)
            RemplaceParam(sql, shared[i].Name(), sql, shared[i].Value());
    }
    for (int i = FParametresSpeciaux.Count() - 1; i >= 0; --i)
        RemplaceParam(sql, FParametresSpeciaux[i].Name(), sql, FParametresSpeciaux[i].Value());

    RemplaceParametresInternes(sql, sql);
    AResult = QStringLiteral("/* ") + FRequeteID + QStringLiteral("*/\r\n") + sql;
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
        if (StartsWithDefault(lower, p)) {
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
        if (p < copy.size() && copy.at(p) == u'(') {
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
                                .arg(FRequeteID, error.errorString())
                                .arg(error.offset));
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
